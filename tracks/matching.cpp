#include "tracks/matching.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace tracks {
namespace {

// What the letters U+00C0 to U+017F become: the letter without its
// accents, or two letters for a ligature; "" for × and ÷.
constexpr const char* kLatinFolds[] = {
    "a", "a", "a",  "a",  "a", "a", "ae", "c",  "e",  "e", "e", "e", "i",  "i",  "i", "i", "d", "n",
    "o", "o", "o",  "o",  "o", "",  "o",  "u",  "u",  "u", "u", "y", "th", "ss", "a", "a", "a", "a",
    "a", "a", "ae", "c",  "e", "e", "e",  "e",  "i",  "i", "i", "i", "d",  "n",  "o", "o", "o", "o",
    "o", "",  "o",  "u",  "u", "u", "u",  "y",  "th", "y", "a", "a", "a",  "a",  "a", "a", "c", "c",
    "c", "c", "c",  "c",  "c", "c", "d",  "d",  "d",  "d", "e", "e", "e",  "e",  "e", "e", "e", "e",
    "e", "e", "g",  "g",  "g", "g", "g",  "g",  "g",  "g", "h", "h", "h",  "h",  "i", "i", "i", "i",
    "i", "i", "i",  "i",  "i", "i", "ij", "ij", "j",  "j", "k", "k", "k",  "l",  "l", "l", "l", "l",
    "l", "l", "l",  "l",  "l", "n", "n",  "n",  "n",  "n", "n", "n", "n",  "n",  "o", "o", "o", "o",
    "o", "o", "oe", "oe", "r", "r", "r",  "r",  "r",  "r", "s", "s", "s",  "s",  "s", "s", "s", "s",
    "t", "t", "t",  "t",  "t", "t", "u",  "u",  "u",  "u", "u", "u", "u",  "u",  "u", "u", "u", "u",
    "w", "w", "y",  "y",  "y", "z", "z",  "z",  "z",  "z", "z", "s",
};
constexpr char32_t kFirstFolded = 0xC0;
constexpr char32_t kLastFolded = 0x17F;
// The combining diacritical marks: the accents of a decomposed letter.
constexpr char32_t kFirstCombining = 0x300;
constexpr char32_t kLastCombining = 0x36F;

// The next code point of `text` from `at`: UTF-8, or one Latin-1 byte where
// the bytes are no UTF-8.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length > 1 && at + length <= text.size()) {
        char32_t cp = lead & (0x7F >> length);
        bool valid = true;
        for (size_t i = 1; i < length && valid; ++i) {
            valid = (byte(at + i) & 0xC0) == 0x80;
            cp = (cp << 6) | (byte(at + i) & 0x3F);
        }
        if (valid) {
            at += length;
            return cp;
        }
    }
    ++at;
    return lead;
}

// The digits of a text, leading zeros left out ("" when it has none but
// zeros).
std::string Digits(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    return digits;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Value(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool LooksLikeDate(int year, int month, int day) {
    return year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The runs of digits of a file name that are no part of a date, leading
// zeros left out.
std::vector<std::string> NameNumbers(std::string_view name) {
    struct Run {
        size_t begin, end;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < name.size();) {
        if (!IsDigit(name[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < name.size() && IsDigit(name[end])) ++end;
        runs.push_back({i, end});
        i = end;
    }
    const auto text = [&](const Run& r) { return name.substr(r.begin, r.end - r.begin); };
    const auto separated = [&](const Run& a, const Run& b) {
        return b.begin == a.end + 1 &&
               std::string_view("-_.").find(name[a.end]) != std::string::npos;
    };
    std::vector<bool> date(runs.size(), false);
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string_view t = text(runs[i]);
        if (t.size() == 8 &&
            LooksLikeDate(Value(t.substr(0, 4)), Value(t.substr(4, 2)), Value(t.substr(6, 2)))) {
            date[i] = true;
        }
        if (i + 2 < runs.size() && separated(runs[i], runs[i + 1]) &&
            separated(runs[i + 1], runs[i + 2])) {
            const std::string_view a = text(runs[i]), b = text(runs[i + 1]), c = text(runs[i + 2]);
            if ((a.size() == 4 && b.size() == 2 && c.size() == 2 &&
                 LooksLikeDate(Value(a), Value(b), Value(c))) ||
                (a.size() == 2 && b.size() == 2 && c.size() == 4 &&
                 LooksLikeDate(Value(c), Value(b), Value(a)))) {
                date[i] = date[i + 1] = date[i + 2] = true;
            }
        }
    }
    std::vector<std::string> numbers;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!date[i]) numbers.push_back(Digits(text(runs[i])));
    }
    return numbers;
}

// The pilots whose folded name is `folded`.
std::vector<int> PilotsNamed(const std::vector<std::string>& foldedNames,
                             const std::string& folded) {
    std::vector<int> found;
    if (folded.empty()) return found;
    for (size_t i = 0; i < foldedNames.size(); ++i) {
        if (foldedNames[i] == folded) found.push_back(static_cast<int>(i));
    }
    return found;
}

}  // namespace

std::string FoldName(std::string_view name) {
    std::string letters;
    for (size_t at = 0; at < name.size();) {
        const char32_t cp = NextCodePoint(name, at);
        if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
            letters += static_cast<char>(cp);
        } else if (cp >= 'A' && cp <= 'Z') {
            letters += static_cast<char>(cp - 'A' + 'a');
        } else if (cp >= kFirstFolded && cp <= kLastFolded && *kLatinFolds[cp - kFirstFolded]) {
            letters += kLatinFolds[cp - kFirstFolded];
        } else if (cp >= kFirstCombining && cp <= kLastCombining) {
            // An accent on the letter before it: taken off, as above.
        } else {
            letters += ' ';
        }
    }
    std::vector<std::string> words;
    for (size_t i = 0; i < letters.size();) {
        const size_t end = std::min(letters.find(' ', i), letters.size());
        if (end > i) words.push_back(letters.substr(i, end - i));
        i = end + 1;
    }
    std::sort(words.begin(), words.end());
    std::string folded;
    for (const std::string& word : words) folded += (folded.empty() ? "" : " ") + word;
    return folded;
}

std::vector<TrackMatch> MatchTracks(
    const std::vector<PilotIdentity>& pilots, const std::vector<std::string>& files,
    const std::vector<GivenTrack>& given,
    const std::function<std::string(const std::string&)>& headerPilot) {
    std::vector<std::string> foldedNames;
    std::map<std::string, std::vector<int>> byNumber, byCivlId;
    for (size_t i = 0; i < pilots.size(); ++i) {
        const int index = static_cast<int>(i);
        foldedNames.push_back(FoldName(pilots[i].name));
        if (pilots[i].number > 0) byNumber[std::to_string(pilots[i].number)].push_back(index);
        const std::string civl = Digits(pilots[i].civlId);
        if (!civl.empty()) byCivlId[civl].push_back(index);
    }

    std::vector<TrackMatch> matches;
    for (const std::string& file : files) {
        TrackMatch match;
        match.file = file;
        for (const GivenTrack& g : given) {
            if (g.file == file) match.pilot = g.pilot, match.by = MatchedBy::Given;
        }
        if (match.by != MatchedBy::Given) {
            std::set<int> byName;
            MatchedBy how = MatchedBy::Nothing;
            for (const std::string& number :
                 NameNumbers(std::filesystem::path(file).stem().string())) {
                for (int p : byNumber[number]) byName.insert(p), how = MatchedBy::Number;
                for (int p : byCivlId[number]) {
                    if (byName.insert(p).second && how == MatchedBy::Nothing)
                        how = MatchedBy::CivlId;
                }
            }
            const std::vector<int> named = PilotsNamed(foldedNames, FoldName(headerPilot(file)));
            // The pilots both the numbers and the header's name fit: two
            // pilots of one name are told apart by the number.
            std::vector<int> both;
            for (int p : named) {
                if (byName.count(p)) both.push_back(p);
            }
            if (byName.size() == 1 && (named.empty() || both.size() == 1)) {
                match.pilot = *byName.begin();
                match.by = how;
            } else if (both.size() == 1) {
                match.pilot = both.front();
                match.by = MatchedBy::Name;
            } else if (byName.empty() && named.size() == 1) {
                match.pilot = named.front();
                match.by = MatchedBy::Name;
            } else {
                match.candidates.assign(byName.begin(), byName.end());
                for (int p : named) {
                    if (!byName.count(p)) match.candidates.push_back(p);
                }
                match.by = match.candidates.empty() ? MatchedBy::Nothing : MatchedBy::Several;
            }
        }
        matches.push_back(match);
    }
    for (const GivenTrack& g : given) {
        if (std::find(files.begin(), files.end(), g.file) == files.end()) {
            matches.push_back({g.file, g.pilot, MatchedBy::Given, {}});
        }
    }

    // A pilot with two files keeps neither, unless the organiser gave him
    // one of them.
    std::map<int, std::vector<size_t>> filesOf;
    for (size_t i = 0; i < matches.size(); ++i) {
        if (matches[i].pilot >= 0) filesOf[matches[i].pilot].push_back(i);
    }
    for (const auto& [pilot, indices] : filesOf) {
        if (indices.size() < 2) continue;
        const auto given_count = std::count_if(indices.begin(), indices.end(), [&](size_t i) {
            return matches[i].by == MatchedBy::Given;
        });
        for (size_t i : indices) {
            if (given_count == 1 && matches[i].by == MatchedBy::Given) continue;
            matches[i].candidates = {pilot};
            matches[i].pilot = -1;
            matches[i].by = given_count == 1 ? MatchedBy::OtherGiven : MatchedBy::SamePilot;
        }
    }
    return matches;
}

}  // namespace tracks
