#pragma once

// Puts the process into a comma-decimal locale the way a host might, for the
// life of the object, and back into the classic locale afterwards.

#include <string>
#include <vector>

namespace testing_support
{

enum class HostLocale
{
    classic,        // nothing changed
    cLibrary,       // setlocale (LC_ALL, "de_DE.UTF-8") only
    cppGlobalFacet, // std::locale::global with a ',' decimal and '.' grouping facet
    cppGlobalNamed, // std::locale::global (std::locale ("de_DE.UTF-8")), which sets the C locale too
};

/** Every way above, for tests that run under each. */
std::vector<HostLocale> allHostLocales();

const char* describe (HostLocale locale);

class ScopedHostLocale
{
public:
    explicit ScopedHostLocale (HostLocale locale);
    ~ScopedHostLocale();

    ScopedHostLocale (const ScopedHostLocale&) = delete;
    ScopedHostLocale& operator= (const ScopedHostLocale&) = delete;
};

/** Makes "de_DE.UTF-8" loadable, compiling it with localedef into a temporary
    folder (found through LOCPATH) when the system has not generated it. Returns
    an error text, or an empty string on success. */
std::string provideGermanLocale();

} // namespace testing_support
