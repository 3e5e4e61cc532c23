/*
 * Implements a gauge that speaks text commands. take() buffers incoming bytes until a CR, records
 * each complete line and passes it to answerFor(). answerFor() checks test overrides first, then
 * read commands, then the longest matching write beginning. A write either replaces an item's
 * value or merges into a ";" list through the helpers at the top. The static family functions
 * build the item tables a ParamGauge is built from, and onWrite() or a pseudo-terminal feeds
 * take() and sends its answers back with a CR. All state is guarded by mutex_, and answerFor()
 * expects it to be held.
 */
#include "sim/paramgauge/ParamGauge.h"

#include <sstream>

namespace quorix {

namespace {

// Keeps empty parts: "a;;b" gives three parts, and an empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = text.find(sep); at != std::string_view::npos; at = text.find(sep, from)) {
        parts.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.emplace_back(text.substr(from));
    return parts;
}

// Splits on any run of whitespace, so extra spaces in a command do not shift the word positions.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

// A roughness tester takes "Name v0 v1 U" parts; the characteristic keeps
// its unit text. False: a part names no stored characteristic.
bool MergeByName(std::string& value, std::string_view written) {
    // Edits a copy and assigns value only after every part has matched, so a failing write leaves
    // the stored list unchanged.
    std::vector<std::string> stored = Split(value, ';');
    for (const std::string& part : Split(written, ';')) {
        const std::vector<std::string> w = Words(part);
        if (w.size() < 3) return false;
        bool found = false;
        for (std::string& line : stored) {
            std::vector<std::string> s = Words(line);
            // For example, writing "R2 0.1 1.6" over the stored "R2 0.0 1.2 um" makes the line "R2
            // 0.1 1.6 um". Every stored part with that name is updated.
            if (s.size() < 3 || s[0] != w[0]) continue;
            s[1] = w[1];
            s[2] = w[2];
            line = Join(s, " ");
            found = true;
        }
        if (!found) return false;
    }
    value = Join(stored, ";");
    return true;
}

// An amplifier takes "N values unit" for characteristic N; the line of its
// kind (angle or length) is replaced.
bool MergeByCharacteristic(std::string& value, std::string_view word, std::string_view written) {
    const std::vector<std::string> w = Words(written);
    if (w.size() < 3) return false;
    // The kind comes from the written unit: "deg" means angle, and any other word means length.
    const bool angle = w.back() == "deg";
    std::vector<std::string> stored = Split(value, ';');
    for (std::string& line : stored) {
        const std::vector<std::string> s = Words(line);
        // s[1] is the characteristic number after the command word. Only the first line whose
        // number and kind both match is replaced.
        if (s.size() < 3 || s[1] != w[0] || (s.back() == "deg") != angle) continue;
        // Example: word "TOL" and written "2 -0.4 +0.4 deg" replace "TOL 2 -0.500000 +0.500000
        // deg" with "TOL 2 -0.4 +0.4 deg".
        line = std::string(word) + " " + Join(w, " ");
        value = Join(stored, ";");
        return true;
    }
    return false;
}

}  // namespace

ParamGauge::ParamGauge(std::vector<Item> items) : items_(std::move(items)) {}

std::vector<ParamGauge::Item> ParamGauge::SimpleFamily() {
    return {{"UN?", "", "", "MM"},
            {"TOL?", "TOL ", "TOL ", "-0.020 +0.020"},
            {"PRE?", "PRE ", "PRE ", "+12.500"},
            {"TOLW?", "TOLW ", "TOLW ", "80"},
            {"KEY?", "KEY ", "KEY0 ", "0101"}};
}

std::vector<ParamGauge::Item> ParamGauge::ExtendedFamily(int sets, bool withRes, bool withPra,
                                                         bool withScal) {
    std::vector<Item> items{{"UN?", "", "", "MM"}};
    if (withRes) items.push_back({"RES?", "RES", "RES", "2"});
    for (int s = 1; s <= sets; ++s) {
        // With one set the reads carry no number ("PRE?"), but the echo and the write still say 1
        // ("PRE1 "). With three sets both carry the number ("PRE2?", "PRE2 ").
        const std::string i = sets > 1 ? std::to_string(s) : "";
        const std::string echoI = std::to_string(s);
        items.push_back({"PRE" + i + "?", "PRE" + echoI + " ", "PRE" + echoI + " ",
                         "+001" + std::to_string(s) + ".500 mm"});
        items.push_back({"TOL" + i + "?", "TOL" + echoI + " ", "TOL" + echoI + " ", "-000.020 +000.020 mm"});
        const std::string tolw = sets > 1 ? "TOLW" + echoI + " " : "TOLW ";
        items.push_back({"TOLW" + i + "?", tolw, tolw, "80"});
    }
    items.push_back({"KEY?", "KEY0 ", "KEY0 ", "1010"});
    items.push_back({"OFF?", "OFF ", "OFF ", "10"});
    items.push_back({"FAK?", "FAK ", "FAK ", "1.0000"});
    if (withPra) items.push_back({"PRA?", "PRA", "PRA", "1"});
    items.push_back({"CHA?", "CHA", "CHA", "+"});
    if (withScal) items.push_back({"SCAL?", "SCAL", "SCAL", "1"});
    items.push_back({"LEDT?", "LEDT", "LEDT", "5"});
    return items;
}

std::vector<ParamGauge::Item> ParamGauge::Hkr730() {
    return {{"UNI?", "", "", "MM"},         {"PRE?", "", "PRE ", "+12.500"}, {"CHA?", "CHA", "CHA", "+"},
            {"MUL?", "", "MUL ", "1.0000"}, {"KEY?", "KEY", "KEY", "1"},     {"ANA?", "ANA ", "ANA ", "ON"}};
}

std::vector<ParamGauge::Item> ParamGauge::Roughness(int characteristics) {
    std::string list;
    for (int k = 1; k <= characteristics; ++k) {
        if (k > 1) list += ";";
        // k % 10 keeps one digit, so R10 would get "1.0". With 3 characteristics the list is "R1
        // 0.0 1.1 um;R2 0.0 1.2 um;R3 0.0 1.3 um".
        list += "R" + std::to_string(k) + " 0.0 1." + std::to_string(k % 10) + " um";
    }
    return {{"UN?", "", "", "MM"}, {"TOL?", "", "TOL ", list, Merge::ByName}};
}

std::vector<ParamGauge::Item> ParamGauge::Amplifier() {
    // Lines of each read: the command word, characteristic number, values,
    // unit; a length line and an angle line per characteristic.
    auto lines = [](std::string_view word, std::string_view values, std::string_view angleValues) {
        std::string list;
        for (int k = 1; k <= 3; ++k) {
            if (k > 1) list += ";";
            list += std::string(word) + " " + std::to_string(k) + " " + std::string(values) + " mm;" +
                    std::string(word) + " " + std::to_string(k) + " " + std::string(angleValues) + " deg";
        }
        return list;
    };
    constexpr Merge kBy = Merge::ByCharacteristic;
    // These items have no echo, so a read answers only the list. Their write beginnings have no
    // trailing space, so writing "TOL 2 ..." leaves " 2 ...", and answerFor strips that leading
    // space.
    return {{"MASTER?", "", "MASTER",
             lines("MASTER", "+0.1000 +0.2000 +0.3000", "+1.000000 +2.000000 +3.000000"), kBy},
            {"NOMINAL?", "", "NOMINAL", lines("NOMINAL", "+12.5001", "+45.000000"), kBy},
            {"TOL?", "", "TOL", lines("TOL", "-0.0100 +0.0100", "-0.500000 +0.500000"), kBy},
            {"TOLW?", "", "TOLW", lines("TOLW", "-0.0080 +0.0080", "-0.400000 +0.400000"), kBy}};
}

void ParamGauge::onWrite(SimFtDevice& device, const std::vector<std::uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    // Each answer goes back to the device with the CR that take() removed.
    for (const std::string& a : take(text)) device.receive(a + "\r");
}

std::vector<std::string> ParamGauge::take(std::string_view bytes) {
    std::vector<std::string> answers;
    std::lock_guard lock(mutex_);
    pending_.append(bytes);
    // A line split across calls waits in pending_ until its CR arrives. Every complete line is
    // recorded in commands_, even while silent.
    for (std::size_t cr = pending_.find('\r'); cr != std::string::npos; cr = pending_.find('\r')) {
        std::string line = pending_.substr(0, cr);
        pending_.erase(0, cr + 1);
        commands_.push_back(line);
        if (silent_) continue;
        std::string a = answerFor(line);
        // An empty answer, from an empty override or an item whose echo and value are both empty,
        // sends nothing.
        if (!a.empty()) answers.push_back(std::move(a));
    }
    return answers;
}

std::string ParamGauge::answerFor(const std::string& line) {
    // Overrides match the whole line and win over both reads and writes, so a write that has an
    // override changes nothing.
    if (const auto it = overrides_.find(line); it != overrides_.end()) return it->second;
    for (const Item& item : items_)
        if (item.Read == line) return item.Echo + item.Value;
    // The longest write beginning decides ("TOLW " before "TOL ").
    Item* target = nullptr;
    for (Item& item : items_)
        if (!item.Write.empty() && line.starts_with(item.Write) &&
            (target == nullptr || item.Write.size() > target->Write.size()))
            target = &item;
    // A line that is not a read and starts with no write beginning gets "ERR1", even while writes
    // are being rejected.
    if (target == nullptr) return "ERR1";
    if (!reject_.empty()) return reject_;
    // The text after the write beginning, without leading spaces, is what gets stored or merged. A
    // successful write is answered with the line unchanged.
    std::string v = line.substr(target->Write.size());
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    switch (target->How) {
        case Merge::Whole:
            target->Value = v;
            break;
        case Merge::ByName:
            if (!MergeByName(target->Value, v)) return "ERR2";
            break;
        case Merge::ByCharacteristic: {
            std::string word = target->Write;
            while (!word.empty() && word.back() == ' ') word.pop_back();
            if (!MergeByCharacteristic(target->Value, word, v)) return "ERR2";
            break;
        }
    }
    return line;
}

std::string ParamGauge::value(std::string_view read) const {
    std::lock_guard lock(mutex_);
    for (const Item& item : items_)
        if (item.Read == read) return item.Value;
    return {};
}

void ParamGauge::setValue(std::string_view read, std::string value) {
    std::lock_guard lock(mutex_);
    // Every item with this read command gets the value; if none matches, nothing changes.
    for (Item& item : items_)
        if (item.Read == read) item.Value = std::move(value);
}

void ParamGauge::rejectWrites(std::string answer) {
    std::lock_guard lock(mutex_);
    reject_ = std::move(answer);
}

void ParamGauge::answerWith(std::string command, std::string answer) {
    std::lock_guard lock(mutex_);
    // A later call for the same command replaces the earlier answer.
    overrides_[std::move(command)] = std::move(answer);
}

void ParamGauge::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

std::vector<std::string> ParamGauge::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void ParamGauge::clearCommands() {
    std::lock_guard lock(mutex_);
    commands_.clear();
}

}  // namespace quorix
