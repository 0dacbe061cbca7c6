/*
 * Decodes PNG bytes into a toolkit image, going straight through libpng when the build sets
 * VANTREL_DIRECT_PNG and otherwise through juce::ImageFileFormat. decodePng checks once that the
 * image's bytes are in B, G, R order and that the data starts with a PNG signature, then tries
 * decodeDirectly. decodeDirectly reads the header, decodes rows into the image's own memory and
 * premultiplies alpha. readHeader and readRows each set a jump point in the shared Source, so a
 * libpng error jumps back and returns false. Any refusal or failure gives a null image, and
 * decodePng then falls back to the toolkit's decoder.
 */
#include "product/panel/PngDecoder.h"

#if VANTREL_DIRECT_PNG
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>
#endif

namespace vt
{
#if VANTREL_DIRECT_PNG
namespace
{
    // The in-memory stream that readBytes serves, plus the jump point that fail returns to. Each
    // decode makes its own Source, so concurrent decodes share none of this state.
    struct Source
    {
        const png_byte* bytes = nullptr;
        std::size_t size = 0;
        std::size_t position = 0;
        std::jmp_buf failed {};
    };

    void readBytes (png_structp png, png_bytep into, png_size_t count)
    {
        auto& source = *static_cast<Source*> (png_get_io_ptr (png));
        // Comparing against the bytes still left, rather than adding count to position, cannot
        // wrap. Running out raises a libpng error, which reaches fail and jumps out.
        if (count > source.size - source.position)
            png_error (png, "PNG data ends early");
        std::memcpy (into, source.bytes + source.position, count);
        source.position += count;
    }

    [[noreturn]] void fail (png_structp png, png_const_charp)
    {
        // Never returns to libpng. It jumps to whichever of readHeader or readRows last called
        // setjmp, making that call return false.
        std::longjmp (static_cast<Source*> (png_get_error_ptr (png))->failed, 1);
    }

    // Warnings are dropped and decoding carries on.
    void ignoreWarning (png_structp, png_const_charp) {}

    // The image's own byte order must be B, G, R(, A) for rows to land in it as
    // decoded; it is on every little-endian desktop build of the toolkit.
    bool imageBytesAreBgr()
    {
        const juce::PixelARGB argb (4, 3, 2, 1);
        juce::PixelRGB rgb;
        rgb.setARGB (0, 3, 2, 1);
        const juce::uint8 bgra[] = { 1, 2, 3, 4 };
        static_assert (sizeof (argb) == 4 && sizeof (rgb) == 3, "packed pixels");
        return std::memcmp (&argb, bgra, 4) == 0 && std::memcmp (&rgb, bgra, 3) == 0;
    }

    struct Header
    {
        png_uint_32 width = 0, height = 0;
        int bitDepth = 0, colourType = 0, interlace = 0;
    };

    // Only plain C data lives in the functions that set a jump point, so that a
    // jump back from the library leaves nothing half-destroyed.
    bool readHeader (png_structp png, png_infop info, Source& source, Header& header)
    {
        // setjmp returns 0 when first called and non-zero when fail jumps back. The jump point
        // lives in this frame because longjmp into a function that has already returned is
        // undefined.
        if (setjmp (source.failed) != 0)
            return false;

        png_set_read_fn (png, &source, readBytes);
#if defined(PNG_IGNORE_ADLER32) && defined(PNG_SET_OPTION_SUPPORTED)
        // Skips the zlib Adler-32 check where this libpng offers the option.
        png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_read_info (png, info);
        png_get_IHDR (png, info, &header.width, &header.height, &header.bitDepth, &header.colourType, &header.interlace, nullptr, nullptr);
        return true;
    }

    bool readRows (png_structp png, png_infop info, Source& source, png_bytepp rows)
    {
        if (setjmp (source.failed) != 0)
            return false;

        // Asks libpng for B, G, R(, A) order, which decodePng has confirmed is the image's own
        // order, so rows need no reordering afterwards.
        png_set_bgr (png);
        png_read_image (png, rows);
        // Reads the chunks after the image data. An error here also makes the whole decode fail.
        png_read_end (png, info);
        return true;
    }

    // Decodes, or gives a null image when this PNG is one to leave to the toolkit.
    juce::Image decodeDirectly (const void* data, std::size_t size)
    {
        Source source;
        source.bytes = static_cast<const png_byte*> (data);
        source.size = size;
        // Source is given as the error pointer so that fail can find the jump buffer.
        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &source, fail, ignoreWarning);
        if (png == nullptr)
            return {};
        png_infop info = png_create_info_struct (png);

        juce::Image image;
        Header header;
        // Checks are short-circuited, so the header is read only when info exists. Anything other
        // than 8-bit, non-interlaced RGB or RGBA with no tRNS chunk and sides up to 16384 leaves
        // the image null, and decodePng falls back.
        if (info != nullptr && readHeader (png, info, source, header) && header.bitDepth == 8 && header.interlace == PNG_INTERLACE_NONE
            && (header.colourType == PNG_COLOR_TYPE_RGBA || header.colourType == PNG_COLOR_TYPE_RGB)
            && ! png_get_valid (png, info, PNG_INFO_tRNS) && header.width <= 16384 && header.height <= 16384)
        {
            const bool alpha = header.colourType == PNG_COLOR_TYPE_RGBA;
            // Created without clearing, since every row is overwritten by the decode.
            juce::Image decoded (alpha ? juce::Image::ARGB : juce::Image::RGB, static_cast<int> (header.width),
                                 static_cast<int> (header.height), false);
            {
                const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);
                // One pointer per image line, so libpng writes each row directly into the image
                // with no intermediate buffer.
                std::vector<png_bytep> rows (header.height);
                for (int y = 0; y < pixels.height; ++y)
                    rows[static_cast<std::size_t> (y)] = pixels.getLinePointer (y);

                if (readRows (png, info, source, rows.data()))
                {
                    // Premultiplied, as the toolkit stores ARGB pixels, by its own rule.
                    if (alpha)
                        for (int y = 0; y < pixels.height; ++y)
                        {
                            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
                            for (int x = 0; x < pixels.width; ++x)
                                pixel[x].premultiply();
                        }
                    // Assigned only once all rows and the end chunks have been read; a failed
                    // readRows leaves the result null.
                    image = decoded;
                }
            }
        }

        // Reached on every path once the read struct exists, including after a jump back, so the
        // libpng structures are freed exactly once.
        png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
        return image;
    }
} // namespace
#endif

juce::Image decodePng (const void* data, std::size_t size)
{
#if VANTREL_DIRECT_PNG
    // A function-local static is initialised once, with thread-safe initialisation, so the
    // byte-order test runs only on the first call.
    static const bool direct = imageBytesAreBgr();
    // The 8-byte signature test sends data that is not a PNG, or is too short to be one, straight
    // to the toolkit.
    if (direct && data != nullptr && size > 8 && png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) == 0)
        if (auto image = decodeDirectly (data, size); image.isValid())
            return image;
#endif
    // Used when the direct path is compiled out, the byte order differs, the data is not a PNG, or
    // decodeDirectly gave a null image.
    return juce::ImageFileFormat::loadFrom (data, size);
}

} // namespace vt
