/* The start-up of a C host built in Visual C++ mode without Visual C++'s own start-up objects,
 * against the C runtime DLL (ucrtbase.dll): the entry point has the runtime parse the command
 * line, runs main and ends the process through exit, which flushes the runtime's streams. */
#include <corecrt_startup.h>
#include <stdlib.h>

int main(int argc, char** argv);

/* The compiler refers to this symbol from every object that uses floating point. */
int _fltused = 0;

int __cdecl mainCRTStartup(void);
int __cdecl mainCRTStartup(void) {
    _set_app_type(_crt_console_app);
    if (_configure_narrow_argv(_crt_argv_unexpanded_arguments) != 0) exit(255);
    _initialize_narrow_environment();
    exit(main(__argc, __argv));
}
