#include "HostLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>

#include <locale.h>

namespace testing_support
{
namespace
{
    constexpr const char* kGerman = "de_DE.UTF-8";

    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    bool germanLoads()
    {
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
    return "?";
}

std::string provideGermanLocale()
{
    if (germanLoads())
        return {};

    const auto folder = std::filesystem::temp_directory_path() / "vantrel-test-locales";
    std::filesystem::create_directories (folder);
    const auto target = folder / kGerman;
    const auto command = "localedef -i de_DE -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";

    if (! std::filesystem::exists (target / "LC_NUMERIC") && std::system (command.c_str()) != 0
        && ! std::filesystem::exists (target / "LC_NUMERIC"))
        return "cannot compile de_DE.UTF-8 with localedef (Debian package: locales)";

    setenv ("LOCPATH", folder.c_str(), 1);
    return germanLoads() ? std::string() : "de_DE.UTF-8 does not load from " + folder.string();
}

ScopedHostLocale::ScopedHostLocale (HostLocale locale)
{
    switch (locale)
    {
        case HostLocale::classic:
            break;
        case HostLocale::cLibrary:
            std::setlocale (LC_ALL, kGerman);
            break;
        case HostLocale::cppGlobalFacet:
            std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
            break;
        case HostLocale::cppGlobalNamed:
            std::locale::global (std::locale (kGerman));
            break;
    }
}

ScopedHostLocale::~ScopedHostLocale()
{
    std::locale::global (std::locale::classic());
    std::setlocale (LC_ALL, "C");
}

} // namespace testing_support
