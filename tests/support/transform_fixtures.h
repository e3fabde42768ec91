// Fixtures of the transform tests: synthetic pictures encoded by cjpeg, peer
// tools run through the shell, PPM decoding and coefficient reading.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codec/entropy_codec.h"
#include "codec/jpeg_transform.h"
#include "codec/jpeg_file.h"
#include "metadata/exif_parser.h"
#include "support/coefficients.h"
#include "support/shell_run.h"
#include "support/test_paths.h"

// A scratch folder of this process, removed when the process ends: test runs
// of several build folders or worktrees share the temporary folder.
inline std::vector<std::string>& ScratchFolders() {
    static std::vector<std::string> folders;
    return folders;
}

inline void RemoveScratchFolders() {
    std::error_code ec;
    for (const std::string& folder : ScratchFolders()) std::filesystem::remove_all(folder, ec);
}

inline std::string Scratch(const std::string& name) {
    std::string folder = ScratchDir(name + "-" + std::to_string(getpid()));
    if (ScratchFolders().empty()) std::atexit(RemoveScratchFolders);
    ScratchFolders().push_back(folder);
    return folder;
}

inline int Shell(const std::string& command) {
    return std::system(command.c_str());
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return bytes;
    uint8_t piece[65536];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    std::fclose(in);
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A deterministic photograph-like picture: gradients, edges and texture.
inline void WritePicture(const std::string& path, int width, int height, uint32_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            int noise = static_cast<int>((state >> 16) & 31) - 16;
            int ring =
                ((x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2)) / 40 % 64;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(std::min(255, std::max(0, x * 255 / width + noise)));
            p[1] = static_cast<uint8_t>(
                std::min(255, std::max(0, y * 255 / height + ring - 32 + noise / 2)));
            p[2] = static_cast<uint8_t>(((x / 9 + y / 7) % 2) ? 200 + noise : 40 - noise / 2);
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
}

// Encodes a picture with cjpeg and the given options; returns the path.
inline std::string MakeJpeg(const std::string& dir, const std::string& name, int width, int height,
                            const std::string& options, uint32_t seed = 7) {
    std::string ppm = dir + "/" + name + ".ppm";
    std::string jpg = dir + "/" + name + ".jpg";
    WritePicture(ppm, width, height, seed);
    Shell("cjpeg " + options + " -outfile '" + jpg + "' '" + ppm + "'");
    return jpg;
}

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// The picture of a binary PGM or PPM file's bytes; false when they are short.
inline bool ParsePnm(const std::vector<uint8_t>& bytes, Picture* picture) {
    std::string header(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 32));
    std::istringstream in(header);
    std::string magic;
    int maxval = 0;
    in >> magic >> picture->width >> picture->height >> maxval;
    picture->channels = magic == "P6" ? 3 : 1;
    size_t size = static_cast<size_t>(picture->width) * picture->height * picture->channels;
    if (bytes.size() < size) return false;
    picture->pixels.assign(bytes.end() - static_cast<std::ptrdiff_t>(size), bytes.end());
    return true;
}

// Decodes with djpeg (extra options such as -dct float -nosmooth) to PNM. The
// PNM goes to a scratch folder, never beside the JPEG: the camera corpus is
// shared and other tests read every file in it.
inline bool Decode(const std::string& jpg, Picture* picture, const std::string& options = "") {
    static const std::string folder = Scratch("djpeg");
    static int sequence = 0;
    std::string pnm = folder + "/" + std::to_string(sequence++) + ".pnm";
    if (Shell("djpeg " + options + " -pnm -outfile '" + pnm + "' '" + jpg + "' 2>/dev/null") != 0)
        return false;
    std::vector<uint8_t> bytes = ReadBytes(pnm);
    std::remove(pnm.c_str());
    return ParsePnm(bytes, picture);
}

// The segments before the scan: (marker code, whole segment bytes).
struct Segment {
    int code;
    std::vector<uint8_t> bytes;
};

inline std::vector<Segment> HeaderSegments(const std::vector<uint8_t>& data) {
    std::vector<Segment> segments;
    size_t i = 2;
    while (i + 4 <= data.size() && data[i] == 0xFF) {
        int code = data[i + 1];
        size_t length = static_cast<size_t>(data[i + 2]) << 8 | data[i + 3];
        if (i + 2 + length > data.size()) break;
        segments.push_back({code, std::vector<uint8_t>(
                                      data.begin() + static_cast<std::ptrdiff_t>(i),
                                      data.begin() + static_cast<std::ptrdiff_t>(i + 2 + length))});
        if (code == 0xDA) break;
        i += 2 + length;
    }
    return segments;
}

struct NamedOperation {
    const char* name;
    TransformFlags flags;
    const char* jpegtran;
};

inline const NamedOperation kNamedOperations[] = {
    {"mirror-x", kMirrorX, "-flip horizontal"},   {"mirror-y", kMirrorY, "-flip vertical"},
    {"rotate-right", kRotateRight, "-rotate 90"}, {"rotate-180", kRotateHalf, "-rotate 180"},
    {"rotate-left", kRotateLeft, "-rotate 270"},
};
