/*
 * Turns item names into file names and carries an export verb's bytes into files that appear whole
 * or not at all. Both public export calls meet in ExportToFile, which leaves the job to the verb's
 * WriteFiles when the verb writes several files, and otherwise runs it inside WriteExportFile.
 * There the bytes go from the verb through a CBufferedFileSink into a Platform::CAtomicFile, and
 * the last Flush must come before Commit. A write failure stays recorded in the sink, so that the
 * file's error is reported rather than the verb's reason.
 */
#include "Editor/domain/transfer/ExportFiles.h"

#include "Editor/domain/messages/AppMessages.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace {

bool CannotBeInFileName(unsigned char c)
{
    // Bytes from 128 up pass, so UTF-8 text stays intact; as signed chars they would compare below
    // 32 and be replaced.
    return c < 32 || c == 127 || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

// Gathers the verb's writes into blocks, so that a file of many small events
// costs few system calls.
class CBufferedFileSink final : public IExportSink {
public:
    explicit CBufferedFileSink(Platform::CAtomicFile& file) : m_file(file) {}

    bool Write(const void* bytes, std::size_t count) override
    {
        if (m_failed)
            return false;
        // With 65,000 bytes held, 1,000 more would exceed 65,536, so the held ones go out first
        // and the new ones start the empty buffer. A block of 65,536 or more then goes straight to
        // the file, still in order.
        if (m_used + count > m_buffer.size()) {
            if (!Flush())
                return false;
            if (count >= m_buffer.size())
                return Pass(bytes, count);
        }
        std::memcpy(m_buffer.data() + m_used, bytes, count);
        m_used += count;
        return true;
    }

    bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t count) override
    {
        // The offset may point at bytes still held in the buffer, so these must reach the file
        // first.
        if (m_failed || !Flush())
            return false;
        m_failed = !m_file.WriteAt(offset, bytes, count);
        return !m_failed;
    }

    bool Flush()
    {
        const std::size_t used = m_used;
        m_used = 0;
        return used == 0 || Pass(m_buffer.data(), used);
    }

    bool HasFailed() const { return m_failed; }

private:
    bool Pass(const void* bytes, std::size_t count)
    {
        m_failed = !m_file.Write(bytes, count);
        return !m_failed;
    }

    Platform::CAtomicFile& m_file;
    std::array<unsigned char, 1 << 16> m_buffer{};
    std::size_t m_used = 0;
    bool m_failed = false;
};

std::string Reason(const std::string& path, int error)
{
    // An error of 0 would read as success, so it is reported as an input/output error.
    return AppText("cannot write \"", "\"") + path + AppText("\": ", "\" に書き込めません: ") +
           AppErrorText(error != 0 ? error : EIO);
}

}  // namespace

std::string_view TrimmedItemName(std::string_view name)
{
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\0'))
        --end;
    return name.substr(0, end);
}

std::optional<int> ParseDigits(std::string_view text)
{
    // At most 9 digits, so the largest value, 999999999, fits an int and the conversion needs no
    // overflow check; "007" gives 7, while "-1" and "+5" give none.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string ExportNameStem(std::string_view name)
{
    // Trimmed before the replacement, or the padding NULs would turn into "_": "A/B" with two NULs
    // behind it gives "A_B", not "A_B__".
    std::string stem(TrimmedItemName(name));
    for (char& c : stem)
        if (CannotBeInFileName(static_cast<unsigned char>(c)))
            c = '_';
    return stem;
}

std::string ExportDefaultFileName(std::string_view name, std::string_view extension)
{
    const std::string stem = ExportNameStem(name);
    return (stem.empty() ? std::string("untitled") : stem) + std::string(extension);
}

std::string NumberedExportFileName(int shownNumber, std::string_view name, std::string_view extension)
{
    std::array<char, 16> number{};
    // Pads but does not cut: 7 gives "007" and 1234 gives "1234".
    std::snprintf(number.data(), number.size(), "%03d", shownNumber);
    const std::string stem = ExportNameStem(name);
    return std::string(number.data()) + (stem.empty() ? "" : " " + stem) + std::string(extension);
}

bool WriteExportFile(const std::string& path, const std::function<bool(IExportSink&, std::string&)>& write,
                     std::string& why)
{
    why.clear();
    // A folder of that name would be refused only by the rename, after all the work.
    struct stat target{};
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        why = Reason(path, EISDIR);
        return false;
    }
    try {
        Platform::CAtomicFile file(path);
        if (!file.Open(0666)) {
            why = Reason(path, file.GetError());
            return false;
        }
        // The buffer is large: it lives on the heap, not on the caller's stack.
        auto sink = std::make_unique<CBufferedFileSink>(file);
        std::string verbWhy;
        const bool written = write(*sink, verbWhy);
        // The verb gave up while the file was still good, so its own reason is the one to report;
        // returning without Commit leaves the target as it was.
        if (!written && !sink->HasFailed()) {
            why = verbWhy.empty() ? AppText("the item cannot be exported", "この項目は書き出せません") : verbWhy;
            return false;
        }
        if (!written || !sink->Flush() || !file.Commit()) {
            why = Reason(path, file.GetError());
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        why = AppText("not enough memory to export \"", "メモリが足りないため \"") + path +
              AppText("\"", "\" を書き出せません");
        return false;
    }
}

bool WriteExportFiles(const std::vector<std::string>& paths,
                      const std::function<bool(std::span<IExportSink* const>, std::vector<bool>&, std::string&)>& write,
                      std::string& why)
{
    why.clear();
    try {
        // Each sink holds a reference to its file, so the files sit behind pointers that stay put
        // as the vector grows, and are declared first so that they outlive the sinks.
        std::vector<std::unique_ptr<Platform::CAtomicFile>> files;
        std::vector<std::unique_ptr<CBufferedFileSink>> sinks;
        std::vector<IExportSink*> handed;
        const auto failed = [&](std::size_t i) {
            why = Reason(paths[i], files[i]->GetError());
            return false;
        };
        for (std::size_t i = 0; i < paths.size(); ++i) {
            files.push_back(std::make_unique<Platform::CAtomicFile>(paths[i]));
            if (!files[i]->Open(0666))
                return failed(i);
            sinks.push_back(std::make_unique<CBufferedFileSink>(*files[i]));
            handed.push_back(sinks[i].get());
        }
        // Every file is kept unless the verb clears its entry.
        std::vector<bool> keep(paths.size(), true);
        std::string verbWhy;
        const bool written = write(handed, keep, verbWhy);
        // A failed write in any file, even one the verb drops, fails the whole export and takes
        // precedence over the verb's reason. Dropped files are not flushed.
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (sinks[i]->HasFailed() || (written && keep[i] && !sinks[i]->Flush()))
                return failed(i);
        if (!written) {
            why = verbWhy.empty() ? "the item cannot be exported" : verbWhy;
            return false;
        }
        // Begun only once every kept sink is flushed, so a write error in the last file is found
        // before the first is put in place.
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (keep[i] && !files[i]->Commit())
                return failed(i);
        return true;
    } catch (const std::bad_alloc&) {
        why = "not enough memory to export the files";
        return false;
    }
}

namespace {

bool ExportToFile(const IExportVerb& verb, const CExportContext& given, const CPattern* pattern,
                  const CArrange* arrange, const std::string& path, std::string& why, std::vector<std::string>* written)
{
    CExportContext context = given;
    // Set before the verb is asked anything, since the target's name may choose the format.
    context.target = path;
    if (verb.WritesSeveralFiles(context)) {
        std::vector<std::string> paths;
        const bool done = verb.WriteFiles(context, pattern, arrange, paths, why);
        if (done && written)
            *written = std::move(paths);
        return done;
    }
    const bool done = WriteExportFile(
        path,
        [&](IExportSink& sink, std::string& reason) {
            // The two callers below each set exactly one of pattern and arrange.
            return pattern ? verb.WritePattern(context, *pattern, sink, reason)
                           : verb.WriteArrange(context, *arrange, sink, reason);
        },
        why);
    if (done && written)
        *written = {path};
    return done;
}

}  // namespace

bool ExportPatternToFile(const IExportVerb& verb, const CExportContext& context, const CPattern& pattern,
                         const std::string& path, std::string& why, std::vector<std::string>* written)
{
    return ExportToFile(verb, context, &pattern, nullptr, path, why, written);
}

bool ExportArrangeToFile(const IExportVerb& verb, const CExportContext& context, const CArrange& arrange,
                         const std::string& path, std::string& why, std::vector<std::string>* written)
{
    return ExportToFile(verb, context, nullptr, &arrange, path, why, written);
}
