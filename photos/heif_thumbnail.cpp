/*
 * Opens a HEIF file, picks the cheapest picture in it that is large enough, and hands back its
 * pixels as a QImage. The thumbnail search runs on the primary picture's handle, and whichever
 * handle wins goes through the same size check and the same decode. Each libheif object passes
 * into an owning pointer as soon as it is obtained, so every early return releases what was opened
 * so far.
 */
#include "photos/heif_thumbnail.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace veltrin {

namespace {

// A 8192 by 8192 picture is 256 MB decoded; a phone's photo is a fifth of that.
constexpr int kMostSide = 8192;

// One deleter for three libheif types: the pointer's type picks the overload, and unique_ptr never
// calls it on null.
struct Freed {
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
};
using Context = std::unique_ptr<heif_context, Freed>;
using Handle = std::unique_ptr<heif_image_handle, Freed>;
using Image = std::unique_ptr<heif_image, Freed>;

bool Ok(const heif_error& e) { return e.code == heif_error_Ok; }

int ShorterSide(const heif_image_handle* h) {
    return std::min(heif_image_handle_get_width(h), heif_image_handle_get_height(h));
}

// The smallest of the picture's own thumbnails with at least `side` pixels across.
Handle ThumbnailOf(heif_image_handle* primary, int side) {
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    Handle best;
    // With `side` 256 and shorter sides of 160, 512 and 320, the first is skipped, 512 is held,
    // then 320 replaces it. Of equal sizes the first stays.
    for (const heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (!Ok(heif_image_handle_get_thumbnail(primary, id, &raw))) continue;
        Handle thumbnail(raw);
        if (ShorterSide(thumbnail.get()) < side) continue;
        if (!best || ShorterSide(thumbnail.get()) < ShorterSide(best.get())) best = std::move(thumbnail);
    }
    return best;
}

}  // namespace

QImage ReadHeifPicture(const std::filesystem::path& path, int side) {
    Context context(heif_context_alloc());
    if (!context) return {};
    // Both limits are set before the read, so that they already hold while the file is parsed.
    heif_context_set_maximum_image_size_limit(context.get(), kMostSide);
    heif_context_set_max_decoding_threads(context.get(), 1);
    if (!Ok(heif_context_read_from_file(context.get(), path.c_str(), nullptr))) return {};
    heif_image_handle* raw = nullptr;
    if (!Ok(heif_context_get_primary_image_handle(context.get(), &raw))) return {};
    Handle primary(raw);
    Handle thumbnail = ThumbnailOf(primary.get(), side);
    // Borrowed only: `thumbnail` or `primary` still owns the handle and must outlive the decode.
    heif_image_handle* chosen = thumbnail ? thumbnail.get() : primary.get();
    // Each side is bounded by itself: 16384 by 4096 has no more pixels than 8192 by 8192, yet is
    // refused.
    if (heif_image_handle_get_width(chosen) > kMostSide || heif_image_handle_get_height(chosen) > kMostSide) return {};

    heif_image* decoded = nullptr;
    if (!Ok(heif_decode_image(chosen, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)))
        return {};
    const Image image(decoded);
    int stride = 0;
    // Rows may be padded beyond width * 4 bytes, so the stride must reach QImage too.
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0) return {};
    // The copy owns its pixels: the decoded image goes when this returns.
    return QImage(plane, width, height, stride, QImage::Format_RGBA8888).copy();
}

}  // namespace veltrin
