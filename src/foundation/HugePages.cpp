/*
 * Decides whether huge pages are worth asking for by reading up to three small kernel files into
 * one stack buffer: the mode, the huge page size and the free block lists. The buffer is reused,
 * so each returned view must be used up before the next read. A file that cannot be opened gives
 * an empty view, which ends in false at each of the three steps.
 */
#include "foundation/HugePages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace {

// The file's first bytes into `buffer`, null-terminated, without allocating.
std::string_view readSmallFile(const char* path, char* buffer, std::size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::size_t total = 0;
    // A read may return less than asked, so it repeats until the end, an error or a full buffer;
    // one byte is kept for the terminator.
    while (total + 1 < size) {
        const ssize_t n = ::read(fd, buffer + total, size - 1 - total);
        if (n <= 0) break;
        total += std::size_t(n);
    }
    ::close(fd);
    buffer[total] = '\0';
    return {buffer, total};
}

} // namespace

std::int64_t FreeBytesInHugeBlocks(std::string_view buddyinfo, int hugeOrder, std::int64_t pageSize)
{
    std::int64_t total = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (!buddyinfo.empty()) {
        const std::size_t end = buddyinfo.find('\n');
        std::string_view line = buddyinfo.substr(0, end);
        buddyinfo.remove_prefix(end == std::string_view::npos ? buddyinfo.size() : end + 1);
        // "Node 0, zone   Normal    219  62413 ...": the counts follow the zone's name.
        const std::size_t zone = line.find("zone ");
        // The line is already removed from the input, so skipping it cannot stall the loop.
        if (zone == std::string_view::npos) continue;
        line.remove_prefix(zone + 5);
        const auto skipBlanks = [&line] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        };
        skipBlanks();
        while (!line.empty() && line.front() != ' ' && line.front() != '\t') line.remove_prefix(1);
        for (int order = 0; order < 40; ++order) {
            skipBlanks();
            if (line.empty() || !isDigit(line.front())) break;
            std::int64_t count = 0;
            while (!line.empty() && isDigit(line.front())) {
                // Further digits are consumed but not added once the count reaches 2^40, so the
                // count cannot overflow.
                if (count < (std::int64_t(1) << 40)) count = count * 10 + (line.front() - '0');
                line.remove_prefix(1);
            }
            if (!line.empty() && line.front() != ' ' && line.front() != '\t') break;
            // With order 9 and 4096-byte pages, 3 blocks of order 9 and 1 of order 10 add 6 + 4 =
            // 10 MiB.
            if (order >= hugeOrder) total += count * (pageSize << order);
        }
    }
    return total;
}

bool HugePagesForTheHeap()
{
    char text[16384];
    // With "always" the kernel gives huge pages unasked (and asking would make it compact for
    // them); with "never" not at all.
    if (readSmallFile("/sys/kernel/mm/transparent_hugepage/enabled", text, sizeof text).find("[madvise]")
        == std::string_view::npos)
        return false;
    const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    std::int64_t huge = 0;
    for (const char c : readSmallFile("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", text, sizeof text)) {
        if (c < '0' || c > '9') break;
        huge = huge * 10 + (c - '0');
    }
    // A page size of zero or less would keep the loop below from ending. For 4096 and 2097152 it
    // stops at order 9.
    if (page <= 0 || huge <= page) return false;
    int order = 0;
    while ((page << order) < huge) ++order;
    return FreeBytesInHugeBlocks(readSmallFile("/proc/buddyinfo", text, sizeof text), order, page)
        >= (std::int64_t(1) << 30);
}
