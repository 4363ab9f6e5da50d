// Export marker of the Tevra_Grevik library.
//
// The library is built with hidden symbols by default; a class or function marked with
// TEVRA_GREVIK_API is part of its exported interface. Only BasicDataDAO and StringHelper carry it.
// A macro only: it hands out nothing and holds no state.
#pragma once

#if defined(_WIN32)
#if defined(TEVRA_GREVIK_BUILD)
#define TEVRA_GREVIK_API __declspec(dllexport)
#else
#define TEVRA_GREVIK_API __declspec(dllimport)
#endif
#else
#define TEVRA_GREVIK_API __attribute__((visibility("default")))
#endif
