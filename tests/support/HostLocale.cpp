/*
 * Lets tests run under comma-decimal locales set the way a host might. provideGermanLocale makes
 * "de_DE.UTF-8" loadable, compiling it into a shared temporary folder that LOCPATH points at when
 * the system lacks it. Run it before a German ScopedHostLocale, because the named-locale variants
 * need that name to load. ScopedHostLocale changes the C or C++ global locale on construction, and
 * its destructor puts both back to classic.
 */
#include "HostLocale.h"

#include <clocale>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <locale>

#include <locale.h>

namespace testing_support
{
namespace
{
    constexpr const char* kGerman = "de_DE.UTF-8";

    // Uses ',' as the decimal point and '.' between groups of three digits, so grouped output of
    // 1234567.5 reads "1.234.567,5".
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    bool germanLoads()
    {
        // Probes with newlocale so the process's current locale is left untouched, and frees the
        // result at once.
        const locale_t loaded = newlocale (LC_ALL_MASK, kGerman, nullptr);
        if (loaded == nullptr)
            return false;
        freelocale (loaded);
        return true;
    }
} // namespace

std::vector<HostLocale> allHostLocales()
{
    return { HostLocale::classic, HostLocale::cLibrary, HostLocale::cppGlobalFacet, HostLocale::cppGlobalNamed };
}

const char* describe (HostLocale locale)
{
    switch (locale)
    {
        case HostLocale::classic: return "classic locale";
        case HostLocale::cLibrary: return "setlocale de_DE";
        case HostLocale::cppGlobalFacet: return "std::locale::global with a comma-decimal facet";
        case HostLocale::cppGlobalNamed: return "std::locale::global de_DE";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::string provideGermanLocale()
{
    // An empty string means success, and nothing is compiled when the system already provides the
    // locale.
    if (germanLoads())
        return {};

    // Tests run as parallel processes that share this folder. Each compiles into a
    // folder of its own and renames it into place in one step, so the shared locale
    // is either absent or complete; when another process got there first, its copy is used.
    const auto folder = std::filesystem::temp_directory_path() / "vantrel-test-locales";
    std::error_code error;
    // A failure here is not reported directly; it shows up as mkdtemp failing or the target
    // staying absent.
    std::filesystem::create_directories (folder, error);
    const auto target = folder / kGerman;

    if (! std::filesystem::exists (target))
    {
        // mkdtemp replaces the XXXXXX in place, which is why it gets the string's writable buffer.
        auto privatePath = (folder / ".compiling-XXXXXX").string();
        if (::mkdtemp (privatePath.data()) == nullptr)
            return "cannot create a folder in " + folder.string();

        const std::filesystem::path compiled = std::filesystem::path (privatePath) / kGerman;
        const auto command = "localedef -i de_DE -f UTF-8 '" + compiled.string() + "' >/dev/null 2>&1";
        // A nonzero exit still counts as built as long as the LC_NUMERIC part was written.
        const bool built = std::system (command.c_str()) == 0 || std::filesystem::exists (compiled / "LC_NUMERIC");

        if (built)
            std::filesystem::rename (compiled, target, error); // fails harmlessly when another process won

        // Removes the private folder, including the compiled copy when the rename did not take
        // place.
        std::filesystem::remove_all (privatePath, error);

        if (! std::filesystem::exists (target))
            return "cannot compile de_DE.UTF-8 with localedef (Debian package: locales)";
    }

    // LOCPATH is overwritten for this process, so later locale loads search the shared folder.
    setenv ("LOCPATH", folder.c_str(), 1);
    return germanLoads() ? std::string() : "de_DE.UTF-8 does not load from " + folder.string();
}

ScopedHostLocale::ScopedHostLocale (HostLocale locale)
{
    switch (locale)
    {
        case HostLocale::classic: break;
        case HostLocale::cLibrary: std::setlocale (LC_ALL, kGerman); break;
        // The locale takes over the newly created facet and deletes it when no locale uses it.
        case HostLocale::cppGlobalFacet: std::locale::global (std::locale (std::locale::classic(), new CommaDecimal)); break;
        case HostLocale::cppGlobalNamed: std::locale::global (std::locale (kGerman)); break;
    }
}

ScopedHostLocale::~ScopedHostLocale()
{
    // Both the C++ and the C locale are restored whichever variant was set, so classic needs no
    // special case.
    std::locale::global (std::locale::classic());
    std::setlocale (LC_ALL, "C");
}

} // namespace testing_support
