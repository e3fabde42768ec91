// The line of facts the full-screen viewer shows of a photo: name, date
// taken, exposure time, F number, ISO, focal length and size in pixels, each
// from the value texts of the information pane (portable engine).
#pragma once

#include <string>

struct PhotoFacts {
    std::string name;           // the file name, without its folder
    std::string date_taken;     // "YYYY-MM-DD HH:MM:SS", "" without one
    std::string exposure_time;  // the value texts, "" when absent
    std::string f_number;
    std::string iso;
    std::string focal_length;
    int width = 0;  // the frame as shown (upright when upright), 0 when unread
    int height = 0;
};

// Reads the facts of the photo at path (UTF-8); the size turned when upright
// and its Orientation turns it. False when the file cannot be read as a JPEG
// (the name is set all the same).
bool ReadPhotoFacts(const char* path, bool upright, PhotoFacts* facts);
// The facts joined into one line, the absent ones left out:
// "IMG_0001.JPG   2024-05-01 10:00:00   0.004s   f/5.6   ISO 200   35mm   6000 x 4000".
std::string PhotoFactsLine(const PhotoFacts& facts);
