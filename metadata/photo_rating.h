// The rating and reject flag of a photo where other programs read them:
// xmp:Rating in the photo's XMP packet (1 to 5, 0 for none given, -1 for
// rejected) and, where IFD0 of the EXIF block already has them, the Windows
// rating tags 0x4746 Rating and 0x4749 RatingPercent (portable engine).
//
// A rating is written into the packet's text: its value replaced, or the
// property added to the packet's first description, taking the bytes from
// the packet's padding when there is room, so that only the packet's bytes
// change and its segment keeps its length; otherwise the segment is written
// with its new length, or a new XMP segment is added after the EXIF one.
// Every other byte of the photo stays as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/jpeg_file.h"

struct CheckedWriter;

// The values a rating takes besides 0 to 5.
constexpr int kRatingRejected = -1;
constexpr int kNoRating = -2;  // the photo states none (also: no XMP packet)

// Why a rating was not written; each has a message (RatingRefusalTextNumber).
enum class RatingRefusal : uint8_t {
    None,
    NotJpeg,            // the file cannot be read as a JPEG up to its scan
    DamagedPacket,      // the XMP packet is not well-formed, or its rating is not a number
    PacketTooLarge,     // the rated packet no longer fits in one segment
    MovesSecondImages,  // the XMP segment stands after the MPF index and would change length
};

// The rating a packet (or sidecar) states: -1 to 5, or kNoRating. A value
// with a fraction is rounded; one outside -1 to 5 counts as none.
int XmpPacketRating(const std::string& packet);

// True when the packet is well-formed XML as far as a packet needs it:
// valid UTF-8, tags that nest and close, attribute values quoted; only NUL
// bytes and whitespace may follow the last tag.
bool XmpPacketWellFormed(const std::string& packet);

// The packet with its rating set (kNoRating removes it), the MicrosoftPhoto
// rating beside it too where the packet has one. The packet keeps its size
// while its padding (the whitespace before "<?xpacket end") has room.
bool RateXmpPacket(const std::string& packet, int rating, std::string* rated,
                   RatingRefusal* refusal);

// A packet that states the rating alone, with 2 KB of padding for later
// edits (wrapped in "<?xpacket" instructions for a photo, bare for a sidecar).
std::string NewRatingPacket(int rating, bool for_sidecar);

// The rating of the photo in memory (its head segments up to the scan).
int PhotoRatingOfBytes(const uint8_t* bytes, size_t size);
// The rating of the photo at path (UTF-8); kNoRating also when it cannot be read.
int ReadPhotoRating(const char* path);
// The same from a stream standing at the photo's first byte.
int ReadPhotoRatingStream(std::FILE* stream);

// The whole photo with the rating written, every other byte kept. False:
// refused (refusal says why), rated untouched.
bool RatePhotoBytes(const std::vector<uint8_t>& photo, int rating, std::vector<uint8_t>* rated,
                    RatingRefusal* refusal);

// What RatePhotoInto writes and, after it, why it refused.
struct RatingWrite {
    int rating;
    RatingRefusal refusal = RatingRefusal::None;
};
// A JpegProducer (rules/jpeg_rewrite.h) for the durable rewrite: user is a
// RatingWrite. A refusal sets file->error to InvalidValue (CannotOpenImage
// or FileReadError when the photo cannot be read) and write->refusal.
bool RatePhotoInto(JpegFile* file, const char* source_path, CheckedWriter* out, void* user);

// Writes the rating into the XMP sidecar at path (UTF-8) that RAW editors
// read beside a RAW file, creating it (x:xmpmeta with xmp:Rating) when it is
// missing; through a whole-file replace, so that a failure leaves it as it
// was. A sidecar that is not well-formed is refused and left alone.
bool RateSidecarFile(const char* path, int rating, RatingRefusal* refusal);

// The number of the message for a refusal; 0 for None.
int RatingRefusalTextNumber(RatingRefusal refusal);

// The rating as a program argument or journal value: "0" to "5", "reject",
// "none"; and back (false for any other text).
const char* RatingName(int rating);
bool ParseRatingName(const char* text, int* rating);
