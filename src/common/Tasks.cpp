/*
 * Runs a list of tasks by giving task 0 to the calling thread and the rest to a TOrderedWork, then
 * collecting the results in list order.
 */
#include "common/Tasks.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>

void RunTasks(TParallelStep step, std::vector<std::function<void()>> tasks)
{
    const int count = int(tasks.size());
    // The calling thread is one of the step's threads.
    const int others = std::min(ThreadsFor(step), count) - 1;
    std::optional<TOrderedWork<bool>> work;
    // An empty list gives -1 and a single task 0; neither starts a thread.
    if (others > 0) {
        try {
            work.emplace(1, count, others, 0, [&tasks](int index, int&) {
                tasks[std::size_t(index)]();
                return true;
            });
        } catch (const std::system_error&) {
            // No thread to spare: every task runs here.
        }
    }
    std::exception_ptr first;
    // Errors are held back so that every task is run or waited for before anything is thrown. As
    // the indexes are visited in rising order, the first error noted is the one with the lowest
    // index.
    const auto noting = [&first](const auto& run) {
        try {
            run();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    const int here = work ? 1 : count;
    for (int i = 0; i < here; ++i) noting(tasks[std::size_t(i)]);
    if (work)
        for (int i = 1; i < count; ++i) noting([&work, i] { work->Take(i); });
    if (first) std::rethrow_exception(first);
}
