// Task files as pilots' instruments load them: the XCTrack task, as a JSON
// file (.xctsk, version 1) or as the text of its QR code ("XCTSK:" and a
// compact JSON, version 2, coordinates polyline-encoded).
//
// Task files keep their times in UTC ("HH:MM:SSZ"); a course keeps local
// times, so reading and writing take the competition's UTC offset (in the
// course). Unknown fields are ignored. A file without a version, of another
// version, or whose course is not sound (CourseFault) is refused with a
// TaskFileError whose message names the source and the field.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "course/course.h"

namespace course {

class TaskFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A task of 30 turnpoints takes about 10 kB: a larger file is no task.
inline constexpr size_t kMaxTaskFileBytes = 1u << 20;

// The bytes of the task file at path: a regular file, opened without
// waiting (base/inputfile.h), of at most kMaxTaskFileBytes. Throws Exception
// naming the file.
std::string ReadTaskFileText(const std::string& path);

// Reads either form (a text starting with "XCTSK:" is the QR form). `source`
// names the file in messages. The course's utcOffsetMinutes is set to
// utc_offset_minutes and its times are turned into local times with it.
Course ReadXctsk(const std::string& text, const std::string& source, int utc_offset_minutes);

// The course as an .xctsk file (version 1) and as QR text (version 2). The
// QR text holds less: no take-off (the route then starts on the first
// cylinder), no take-off times and no start close.
// REQUIRES: CourseFault(course) is empty.
std::string WriteXctsk(const Course& course);
std::string WriteXctskQr(const Course& course);

// Whether text is the QR form ("XCTSK:" first).
bool IsXctskQr(const std::string& text);

// The course of a task file read again over a stored task, with what the
// file's form cannot hold taken from the stored course: the end of speed
// section's close (neither form has one) and, from the QR form, also the
// take-off (put first when the stored course starts with one and the file's
// does not), its times and the start's close.
Course KeepWhatTheFileCannotHold(Course read, const Course& stored, bool qr_form);

// Google's polyline number encoding, as the QR form uses it for each
// turnpoint: every number on its own (no differences), zig-zag signed.
std::string EncodePolylineNumbers(const std::vector<long long>& numbers);
// Throws std::invalid_argument on a truncated or foreign text.
std::vector<long long> DecodePolylineNumbers(const std::string& text);

}  // namespace course
