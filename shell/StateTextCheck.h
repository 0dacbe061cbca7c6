#pragma once

// The shape check that a saved state's XML text passes before the framework's
// parser sees it. That parser can loop forever (a processing instruction followed
// by text inside an element), recurses once per nesting level, decodes overlong
// UTF-8 as markup, and expands document type entities. The check is a small
// iterative reader of plain XML: elements with quoted, distinct attributes, text, the five
// named and numeric character references, comments, CDATA, and an XML declaration
// at the start. Everything this plug-in has ever saved has that shape.

#include <cstddef>

namespace zep
{

/** True when the text, up to `size` bytes or its first zero byte, is strict UTF-8
    and starts with one plain XML element (after an optional declaration, white
    space and comments) that closes properly and nests no deeper than `maxDepth`.
    What follows the closed element is not read, as the parser does not read it. */
bool isPlainXmlDocument (const char* text, std::size_t size, int maxDepth);

} // namespace zep
