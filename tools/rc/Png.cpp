#include "tools/rc/Png.h"

#include <cairo.h>
#include <filesystem>
#include <memory>

namespace rc
{

namespace
{

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

std::optional<Image> ReadPng(const std::filesystem::path& path, std::string& error)
{
    SurfacePtr png(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS)
    {
        error = cairo_status_to_string(cairo_surface_status(png.get()));
        return std::nullopt;
    }
    Image image;
    image.width = cairo_image_surface_get_width(png.get());
    image.height = cairo_image_surface_get_height(png.get());
    if (image.width <= 0 || image.height <= 0 || image.width > 1024 || image.height > 1024)
    {
        error = "a pointer image is 1 to 1024 pixels wide and high";
        return std::nullopt;
    }

    // Draw it onto an ARGB32 surface so every PNG colour type reads the same.
    SurfacePtr argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height),
                    cairo_surface_destroy);
    cairo_t* cr = cairo_create(argb.get());
    cairo_set_source_surface(cr, png.get(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(argb.get());

    const unsigned char* data = cairo_image_surface_get_data(argb.get());
    int stride = cairo_image_surface_get_stride(argb.get());
    image.pixels.reserve(std::size_t(image.width) * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y)
    {
        auto row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        image.pixels.insert(image.pixels.end(), row, row + image.width);
    }
    return image;
}

} // namespace

ImageLoader PngLoader(std::vector<std::string> directories)
{
    return [directories = std::move(directories)](const std::string& file,
                                                  std::string& error) -> std::optional<Image>
    {
        std::filesystem::path name(file);
        if (name.is_relative())
        {
            for (const auto& directory : directories)
            {
                auto candidate = std::filesystem::path(directory) / name;
                std::error_code ec;
                if (std::filesystem::exists(candidate, ec))
                {
                    return ReadPng(candidate, error);
                }
            }
        }
        else if (std::filesystem::exists(name))
        {
            return ReadPng(name, error);
        }
        error = "file not found";
        return std::nullopt;
    };
}

} // namespace rc
