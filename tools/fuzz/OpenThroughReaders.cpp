/*
 * Opens an application folder through the readers and reduces the result to counts, warnings and
 * titles, either in this process or in a watched child. The child turns its outcome into lines of
 * text and sends them through a pipe. The parent drains that pipe against a deadline, reaps the
 * child and sorts the ending into finished, crashed or hung. Encoding and decoding depend on the
 * same line order and must be changed together.
 */
#include "OpenThroughReaders.h"

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SubmissionInfo.h"
#include "parsing/CurrentView.h"
#include "parsing/Lifecycle.h"
#include "parsing/ApplicationReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace fuzzopen {

OpenOutcome OpenThroughReaders(const QString& folder)
{
    OpenOutcome out;
    try {
        TDmParse catalog;
        TReadOptions options = catalog.ReadOptions;
        options.ShowWarningInfo = true;
        TApplicationReader reader(catalog.NewDocument(options));
        // A folder with its own index.xml is read as a single sequence, anything else as an
        // application holding sequences.
        const std::shared_ptr<TOpenedApplication> document = reader.ReadApplication(
            folder, QFileInfo::exists(folder + QStringLiteral("/index.xml")) ? btSubmission : btApplication);
        TOpenedApplication& parse = *document;
        const TMergedView view = BuildMergedView(parse);
        Q_UNUSED(view);
        InvalidateLifecycleIndex(parse);
        // Raw pointers reached through the document, which the shared pointer above keeps alive
        // until the last loop is done.
        std::vector<TLeafInfo*> leaves;
        for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            for (TItemNodeInfo* rec : s->ItemNodeInfoList)
                if (rec->NodeType == ntLeaf && rec->LeafInfo) leaves.push_back(rec->LeafInfo);
        StoreLeafLifecycleStatuses(parse, leaves, false);
        for (TLeafInfo* leaf : leaves) {
            if (!IsSTFLeaf(leaf)) continue;
            if (reader.ParseSTFLeafInfo(leaf->url, false)) ++out.studyFiles;
        }
        out.sequences = parse.ApplicationInfo->GetSubmissionCount();
        out.leaves = int(leaves.size());
        // At most 200 titles of 2000 characters each are kept, which bounds what the child has to
        // send.
        for (const TLeafInfo* leaf : leaves)
            if (out.titles.size() < 200) out.titles.append(leaf->title.left(2000));
        for (const QString& w : parse.BrokenSubmissionsInfoList)
            if (!w.isEmpty()) out.warnings.append(w);
    } catch (const std::exception& e) {
        // An exception becomes a warning, so running out of memory can still end as a finished
        // open. Counts not yet set when it was thrown stay 0.
        out.warnings.append(QStringLiteral("exception: ") + QString::fromUtf8(e.what()));
    }
    return out;
}

namespace {

// write() may take only part of the data, so the loop goes on from where it stopped: if 65536 of
// 100000 bytes went out, the next call offers the remaining 34464.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

} // namespace

QByteArray EncodeOutcome(const OpenOutcome& o)
{
    // Four counts come first, then the warnings, then the titles. The number of titles is not
    // sent, since they are simply the rest.
    QStringList lines{QString::number(o.sequences), QString::number(o.leaves), QString::number(o.studyFiles),
                      QString::number(o.warnings.size())};
    // A line break inside a warning or title would shift every line after it, so breaks become
    // spaces.
    auto oneLine = [](QString text) {
        return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    };
    for (const QString& w : o.warnings) lines.append(oneLine(w));
    for (const QString& t : o.titles) lines.append(oneLine(t));
    return lines.join(QLatin1Char('\n')).toUtf8();
}

namespace {

OpenOutcome decode(const QByteArray& bytes)
{
    OpenOutcome o;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (lines.size() >= 4) {
        o.sequences = lines[0].toInt();
        o.leaves = lines[1].toInt();
        o.studyFiles = lines[2].toInt();
        const int warnings = lines[3].toInt();
        o.warnings = lines.mid(4, warnings);
        o.titles = lines.mid(4 + warnings);
    }
    return o;
}

} // namespace

namespace {

// The first field of statm is the total program size in pages, hence the multiplication by the
// page size.
qint64 addressSpaceInUse()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

} // namespace

ChildOutcome RunOpenInChild(const QString& folder, int timeoutSeconds, qint64 addressSpaceBytes, const QString& program)
{
    ChildOutcome result;
    int fds[2];
    // If another run's child held a copy of the write end, the read below would not see the end of
    // this pipe until that child ended too.
    if (::pipe2(fds, O_CLOEXEC) != 0) return result; // no other child inherits this one's pipe
    std::fflush(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    if (!program.isEmpty()) {
        // The argument array points into these byte arrays, so they must live until posix_spawn
        // has returned.
        const QByteArray exe = QFile::encodeName(program);
        const QByteArray dir = QFile::encodeName(folder);
        char childFlag[] = "--child";
        char* args[] = {const_cast<char*>(exe.constData()), childFlag, const_cast<char*>(dir.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made on descriptor 1 survives the exec, while the original write end closes by
        // itself, so the program's standard output is the pipe.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (::posix_spawn(&pid, exe.constData(), &actions, nullptr, args, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    } else {
        pid = ::fork();
    }
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    // Reached only in a forked child, as posix_spawn returns in the parent alone. It leaves
    // through _exit, so exit handlers and static destructors copied from the parent do not run.
    if (pid == 0) {
        ::close(fds[0]);
        if (addressSpaceBytes > 0) {
            // The limit counts the whole address space, including what the fork inherited: with
            // 300 MiB in use and 64 MiB allowed, it is set to 364 MiB.
            const rlim_t limit = rlim_t(addressSpaceInUse() + addressSpaceBytes);
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_AS, &r);
        }
        const OpenOutcome o = OpenThroughReaders(folder);
        writeAll(fds[1], EncodeOutcome(o));
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now; otherwise the read would never report the
    // end. The pipe is drained while waiting because a child with more to say than the pipe holds
    // would block in its write and look hung.
    QByteArray report;
    bool hung = false;
    for (;;) {
        const qint64 left = qint64(timeoutSeconds) * 1000 - timer.elapsed();
        if (left <= 0) {
            hung = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Waits for the time left but at most one second per turn: with 400 ms left it waits 400
        // ms, and the deadline is then checked again.
        const int r = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
        if (r < 0 && errno != EINTR) break;
        if (r > 0) {
            char buffer[4096];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break; // the child closed its end: it ends
            report.append(buffer, n);
        }
    }
    ::close(fds[0]);
    if (hung) ::kill(pid, SIGKILL);
    int status = 0;
    // wait4 both reaps the child and gives the resource use of this child alone, so runs in
    // parallel do not mix their memory figures.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.seconds = timer.elapsed() / 1000.0;
    result.maxRssKiB = usage.ru_maxrss;
    // Tested first, because the SIGKILL sent above would otherwise count as a crash.
    if (hung) {
        result.kind = ChildOutcome::Hung;
    } else if (WIFSIGNALED(status)) {
        result.kind = ChildOutcome::Crashed;
        result.signal = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.kind = ChildOutcome::Finished;
        result.open = decode(report);
    } else {
        result.kind = ChildOutcome::Crashed; // a sanitizer ends the child with an exit code
        // An exit code is stored as a negative number to keep it apart from signals: exit code 1
        // gives -1, while a segmentation fault gives 11.
        result.signal = WIFEXITED(status) ? -WEXITSTATUS(status) : 0;
    }
    return result;
}

} // namespace fuzzopen
