#include "tracks/linespool.h"

#include <unistd.h>

#include "tracks/track.h"

namespace tracks {

std::shared_ptr<LineSpool> LineSpool::Make() {
    // tmpfile's file has no name: nothing is left behind, whatever happens.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return nullptr;
    return std::shared_ptr<LineSpool>(new LineSpool(file));
}

LineSpool::~LineSpool() { std::fclose(file_); }

int64_t LineSpool::Put(const std::vector<course::LatLon>& points) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t bytes = points.size() * sizeof(course::LatLon);
    if (std::fseek(file_, 0, SEEK_END) != 0 ||
        std::fwrite(points.data(), 1, bytes, file_) != bytes || std::fflush(file_) != 0) {
        // What was partly written is never read: the end stays where it was.
        return -1;
    }
    const int64_t at = end_;
    end_ += static_cast<int64_t>(bytes);
    return at;
}

std::vector<course::LatLon> LineSpool::Get(int64_t at, size_t count) {
    std::vector<course::LatLon> points(count);
    char* out = reinterpret_cast<char*>(points.data());
    size_t left = count * sizeof(course::LatLon);
    off_t offset = static_cast<off_t>(at);
    const int fd = fileno(file_);
    while (left > 0) {
        const ssize_t got = pread(fd, out, left, offset);
        if (got <= 0) throw TrackError("a flight's line could not be read back from its spool");
        out += got;
        left -= static_cast<size_t>(got);
        offset += got;
    }
    return points;
}

std::vector<course::LatLon> FlightLine::Points() const {
    return spool_ ? spool_->Get(at_, count_) : points_;
}

void FlightLine::KeepIn(const std::shared_ptr<LineSpool>& spool) {
    if (!spool || spool_ || points_.empty()) return;
    const int64_t at = spool->Put(points_);
    if (at < 0) return;
    spool_ = spool;
    at_ = at;
    count_ = points_.size();
    // Gives the memory back, not only the size.
    std::vector<course::LatLon>().swap(points_);
}

}  // namespace tracks
