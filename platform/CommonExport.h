// Export marker of the Tevra_Common library (the platform's common data library). A macro only:
// it hands out nothing and holds no state.
#pragma once

#if defined(_WIN32)
#if defined(TEVRA_COMMON_BUILD)
#define TEVRA_COMMON_API __declspec(dllexport)
#else
#define TEVRA_COMMON_API __declspec(dllimport)
#endif
#else
#define TEVRA_COMMON_API __attribute__((visibility("default")))
#endif
