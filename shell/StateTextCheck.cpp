/*
 * Decides whether a saved state's XML text may reach the framework's parser. It first checks the
 * whole text for strict UTF-8, then walks it once with Reader, a cursor over a string_view.
 * document reads an optional declaration and any leading comments, then hands over to rootElement.
 * rootElement walks the element tree with an explicit stack of open tag names and calls startTag,
 * reference, comment and skipPast as each construct begins. Every step only moves pos forward, and
 * any unexpected character ends the walk with false.
 */
#include "shell/StateTextCheck.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zep
{
namespace
{
    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. The
    // parser decodes more leniently (an overlong "<" would become markup that this
    // check never saw), so only texts whose every ASCII character is a plain byte pass.
    bool isStrictUtf8 (std::string_view text)
    {
        for (size_t i = 0; i < text.size();)
        {
            const auto lead = static_cast<unsigned char> (text[i]);

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // Bytes 0x80 to 0xbf can only continue a sequence, 0xc0 and 0xc1 could only begin
            // overlong two-byte forms, and 0xf5 and above would exceed U+10FFFF, so all of them
            // fail as lead bytes.
            int extra = 0;
            unsigned int code = 0, minimum = 0;

            if (lead >= 0xc2 && lead <= 0xdf)
            {
                extra = 1;
                code = lead & 0x1fu;
                minimum = 0x80;
            }
            else if (lead >= 0xe0 && lead <= 0xef)
            {
                extra = 2;
                code = lead & 0x0fu;
                minimum = 0x800;
            }
            else if (lead >= 0xf0 && lead <= 0xf4)
            {
                extra = 3;
                code = lead & 0x07u;
                minimum = 0x10000;
            }
            else
                return false;

            // The remaining size includes the lead byte, so it must exceed `extra`: a two-byte
            // lead as the last byte leaves 1, which fails.
            if (text.size() - i <= static_cast<size_t> (extra))
                return false;

            for (int k = 1; k <= extra; ++k)
            {
                const auto next = static_cast<unsigned char> (text[i + static_cast<size_t> (k)]);
                if ((next & 0xc0) != 0x80)
                    return false;
                // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9,
                // which is above the 0x80 minimum.
                code = (code << 6) | (next & 0x3fu);
            }

            // E0 80 BC decodes to 0x3C, below the 0x800 minimum, so an overlong "<" is refused
            // here.
            if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;

            i += static_cast<size_t> (extra) + 1;
        }

        return true;
    }

    class Reader
    {
    public:
        explicit Reader (std::string_view textToRead) : text (textToRead) {}

        bool document (int maxDepth)
        {
            skipSpace();

            // A declaration is accepted only at the very start, after white space.
            if (startsWith ("<?xml"))
            {
                pos += 5;
                const auto end = text.find ("?>", pos);
                // The declaration's body may not contain "<", so a missing "?>" fails instead of
                // swallowing markup.
                if (end == std::string_view::npos || text.substr (pos, end - pos).find ('<') != std::string_view::npos)
                    return false;
                pos = end + 2;
            }

            for (;;)
            {
                skipSpace();
                if (! startsWith ("<!--"))
                    break;
                if (! comment())
                    return false;
            }

            // Anything other than a comment must now be the root's start tag: "<!DOCTYPE" and "<?"
            // fail because "!" and "?" cannot start a name.
            return rootElement (maxDepth);
        }

    private:
        std::string_view text;
        size_t pos = 0;

        bool atEnd() const noexcept { return pos >= text.size(); }
        // Returns '\0' past the end, so callers test characters without bounds checks. The view is
        // cut at the first zero byte, so '\0' only ever means the end.
        char peek (size_t ahead = 0) const noexcept { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }

        bool startsWith (std::string_view s) const noexcept { return text.substr (pos, s.size()) == s; }

        static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        // Names are ASCII only, so a name that starts with a digit or a non-ASCII byte fails.
        static bool isNameStart (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }

        static bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

        void skipSpace() noexcept
        {
            while (! atEnd() && isSpace (text[pos]))
                ++pos;
        }

        bool name (std::string_view& result) noexcept
        {
            if (! isNameStart (peek()))
                return false;

            const auto start = pos;
            while (isNameChar (peek()))
                ++pos;

            result = text.substr (start, pos - start);
            return true;
        }

        // Skips past `terminator`; false when the text ends first.
        bool skipPast (std::string_view terminator) noexcept
        {
            const auto end = text.find (terminator, pos);
            if (end == std::string_view::npos)
                return false;
            pos = end + terminator.size();
            return true;
        }

        bool comment() noexcept
        {
            // The comment's body is skipped without inspection, and an unclosed comment fails.
            pos += 4; // "<!--"
            return skipPast ("-->");
        }

        // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#60;", "&#x3C;": a character
        // that exists and is not zero. Anything else would reach the parser's
        // document type lookups or its unchecked number reading.
        bool reference() noexcept
        {
            ++pos; // '&'

            // The ";" belongs to each compared string, so "&amp" without it falls through and
            // fails at the "#" test.
            for (const std::string_view named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            {
                if (startsWith (named))
                {
                    pos += named.size();
                    return true;
                }
            }

            if (peek() != '#')
                return false;
            ++pos;

            // Only a lowercase "x" marks hex, so "&#X3C;" fails.
            const bool hex = peek() == 'x';
            if (hex)
                ++pos;

            unsigned long code = 0;
            int digits = 0;

            for (;; ++pos, ++digits)
            {
                const char c = peek();
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;

                if (digit < 0)
                    break;
                // At most seven digits are allowed, so `code` stays within 0xFFFFFFF and cannot
                // overflow. "&#1114111;" (U+10FFFF) passes, but "&#x0000003C;" has eight digits
                // and fails.
                if (digits >= 7)
                    return false;
                code = code * (hex ? 16u : 10u) + static_cast<unsigned long> (digit);
            }

            if (digits == 0 || peek() != ';')
                return false;
            ++pos;

            // "&#0;", surrogates and anything above U+10FFFF are refused.
            return code != 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
        }

        // Inside a value, "<" fails and each "&" must be a valid reference. Any other byte,
        // including the other quote character, passes.
        bool attributeValue() noexcept
        {
            const char quote = peek();
            if (quote != '"' && quote != '\'')
                return false;
            ++pos;

            for (;;)
            {
                if (atEnd())
                    return false;

                const char c = text[pos];

                if (c == quote)
                {
                    ++pos;
                    return true;
                }

                if (c == '<')
                    return false;

                if (c == '&')
                {
                    if (! reference())
                        return false;
                }
                else
                    ++pos;
            }
        }

        // Reads "<name attributes" up to and including ">" or "/>".
        bool startTag (std::string_view& tagName, bool& empty) noexcept
        {
            ++pos; // '<'
            if (! name (tagName))
                return false;

            // A repeated attribute makes the document ill-formed; the parser would
            // keep both, and the state would read one and save the other.
            std::unordered_set<std::string_view> attributes;

            for (;;)
            {
                const auto beforeSpace = pos;
                skipSpace();

                if (startsWith ("/>"))
                {
                    pos += 2;
                    empty = true;
                    return true;
                }

                if (peek() == '>')
                {
                    ++pos;
                    empty = false;
                    return true;
                }

                std::string_view attribute;
                // Requiring pos to have moved means white space must separate attributes, so `<a
                // b="1"c="2">` fails. The set compares names byte for byte.
                if (pos == beforeSpace || ! name (attribute) || ! attributes.insert (attribute).second)
                    return false;

                skipSpace();
                if (peek() != '=')
                    return false;
                ++pos;
                skipSpace();

                if (! attributeValue())
                    return false;
            }
        }

        // The root element and everything inside it, without recursion.
        bool rootElement (int maxDepth)
        {
            if (peek() != '<')
                return false;

            std::vector<std::string_view> open;
            std::string_view tagName;
            bool empty = false;

            if (! startTag (tagName, empty))
                return false;

            // An empty root such as "<ZEPSTATE/>" is a whole document.
            if (empty)
                return true;

            open.push_back (tagName);

            while (! open.empty())
            {
                // The depth is checked after each push, so with maxDepth 64 a 65th nested element
                // fails on the next pass. An unclosed element fails at the end of the text.
                if (static_cast<int> (open.size()) > maxDepth || atEnd())
                    return false;

                const char c = text[pos];

                if (c == '&')
                {
                    if (! reference())
                        return false;
                }
                else if (c != '<')
                {
                    // Text content is skipped one byte at a time, ">" included.
                    ++pos;
                }
                else if (startsWith ("<!--"))
                {
                    if (! comment())
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    pos += 9;
                    // A CDATA body is skipped up to the first "]]>", and one left unclosed fails.
                    if (! skipPast ("]]>"))
                        return false;
                }
                else if (startsWith ("</"))
                {
                    pos += 2;
                    std::string_view closing;
                    // The end tag must match the innermost open name exactly, so "<a><b></a>"
                    // fails.
                    if (! name (closing) || closing != open.back())
                        return false;
                    skipSpace();
                    if (peek() != '>')
                        return false;
                    ++pos;
                    open.pop_back();
                }
                else
                {
                    // Anything else that starts with "<" must be an element: no
                    // processing instructions, no document type parts.
                    if (! startTag (tagName, empty))
                        return false;
                    // A self-closing child pushes nothing, so it adds no depth.
                    if (! empty)
                        open.push_back (tagName);
                }
            }

            // The walk returns as soon as the root closes, so anything after it is not read.
            return true;
        }
    };
} // namespace

bool isPlainXmlDocument (const char* text, std::size_t size, int maxDepth)
{
    if (text == nullptr)
        return false;

    const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
    // The view ends at the first zero byte, for example a state blob's terminating zero, or at
    // `size` when there is none.
    const std::string_view view (text, zero != nullptr ? static_cast<size_t> (zero - text) : size);

    // UTF-8 is checked over the whole view first, so the reader only ever sees text whose ASCII
    // bytes are real characters.
    return isStrictUtf8 (view) && Reader (view).document (maxDepth);
}

} // namespace zep
