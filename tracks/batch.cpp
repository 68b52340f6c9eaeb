#include "tracks/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "tracks/igc.h"

namespace tracks {

bool CheckTracks(const FlightChecker& checker, const std::vector<std::string>& files, int threads,
                 TMonitorProc* monitor, std::vector<TrackOutcome>& outcomes) {
    outcomes.assign(files.size(), TrackOutcome{});
    if (monitor) monitor->Start(static_cast<int32_t>(files.size()));
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false};
    // Each flight's line waits in the spool, not in memory, until the run
    // is written.
    const std::shared_ptr<LineSpool> spool = LineSpool::Make();
    const auto work = [&] {
        // The room of the last track's fixes, for the next one.
        Track spare;
        for (;;) {
            if (monitor && monitor->Cancelled()) {
                cancelled = true;
                return;
            }
            const size_t i = next++;
            if (i >= files.size()) return;
            TrackOutcome& outcome = outcomes[i];
            try {
                Track track = ReadIgcFile(files[i], std::move(spare));
                outcome.flight = checker.Check(track, files[i]);
                outcome.flight->line.KeepIn(spool);
                spare = std::move(track);
            } catch (const TrackError& error) {
                outcome.error = error.what();
            } catch (const std::exception& error) {
                outcome.error = files[i] + ": " + error.what();
            }
            if (monitor) monitor->Step(1);
        }
    };
    const int count = std::clamp(threads, 1, std::max(1, static_cast<int>(files.size())));
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    return !cancelled;
}

}  // namespace tracks
