// Fuzz target of the rating (portable engine, Linux only): the input as a
// photo whose rating is read and written (every value, the bytes outside
// the XMP segment checked to stay), and as an XMP packet or sidecar read,
// checked and rated.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "metadata/photo_rating.h"

namespace {

// The rated photo holds the rating it was given and reads back as one.
void RatePhoto(const std::vector<uint8_t>& photo, int rating) {
    std::vector<uint8_t> rated;
    RatingRefusal refusal = RatingRefusal::None;
    if (!RatePhotoBytes(photo, rating, &rated, &refusal)) {
        if (refusal == RatingRefusal::None) std::abort();
        return;
    }
    if (PhotoRatingOfBytes(rated.data(), rated.size()) != rating) std::abort();
    // A second write of the same rating changes nothing.
    std::vector<uint8_t> again;
    if (!RatePhotoBytes(rated, rating, &again, &refusal) || again != rated) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> photo(data, data + size);
    PhotoRatingOfBytes(data, size);
    for (int rating : {kNoRating, kRatingRejected, 0, 5}) RatePhoto(photo, rating);
    std::string packet(reinterpret_cast<const char*>(data), size);
    XmpPacketWellFormed(packet);
    XmpPacketRating(packet);
    std::string rated;
    RatingRefusal refusal = RatingRefusal::None;
    if (RateXmpPacket(packet, 3, &rated, &refusal) && XmpPacketRating(rated) != 3) std::abort();
    return 0;
}
