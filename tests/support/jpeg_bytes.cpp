// Hand-built JPEG bytes for the reader tests.

#include "support/jpeg_bytes.h"

#include <cstdio>

#include "support/test_paths.h"

Bytes Segment(int code, const Bytes& payload) {
    size_t length = payload.size() + 2;
    Bytes out = {0xFF, static_cast<uint8_t>(code), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Soi() { return {0xFF, 0xD8}; }
Bytes Eoi() { return {0xFF, 0xD9}; }

Bytes Jfif(int major, int minor, int units, int x, int y) {
    return Segment(0xE0, {'J', 'F', 'I', 'F', 0, static_cast<uint8_t>(major), static_cast<uint8_t>(minor),
                          static_cast<uint8_t>(units), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x),
                          static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y), 0, 0});
}

Bytes Sof0(int width, int height, const std::vector<std::array<int, 3>>& components, int precision) {
    Bytes payload = {static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                     static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                     static_cast<uint8_t>(components.size())};
    for (const auto& c : components)
        for (int v : c) payload.push_back(static_cast<uint8_t>(v));
    return Segment(0xC0, payload);
}

Bytes Sos(const Bytes& entropy) {
    return Join({Segment(0xDA, {1, 1, 0x00, 0, 63, 0}), entropy});
}

std::string WriteScratch(const std::string& name, const Bytes& bytes) {
    static std::string dir = ScratchDir("jpeg-bytes");
    std::string path = dir + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return path;
}
