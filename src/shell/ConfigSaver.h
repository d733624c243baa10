#pragma once
// Writes the settings file off the window's thread. A write waits for the disk (the file is synced
// before it replaces the old one): on the window's thread, each open's two saves held the window
// for as long as the disk took, 60 ms each right after much else was written, and longer on a
// slow or network home folder. The texts are made on the window's thread, in the order of the
// saves, and written one after the other on a TWorker; a save asked for while one is written
// replaces any that waits for its turn. Flush writes what is pending before the file is read or
// written otherwise, and as the saver goes.

#include "foundation/ConfigItem.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class TWorker;

class TConfigSaver {
public:
    TConfigSaver();
    ~TConfigSaver(); // flushes
    TConfigSaver(const TConfigSaver&) = delete;
    TConfigSaver& operator=(const TConfigSaver&) = delete;

    // Saves `config` as the settings file `fileName` (see WriteConfigItemToFile); written later,
    // off the window's thread. Main thread.
    void Save(const QString& fileName, TConfigItem& config, const ModuleFilterFlags* moduleFlags);
    // Waits for the write under way, without serving the window, then writes the save waiting
    // for its turn, if any, here. Main thread.
    void Flush();
    // Whether a save has not reached the file yet.
    bool Pending() const;

private:
    void writeNext();

    std::unique_ptr<TWorker> m_worker;
    QString m_fileName;
    std::optional<QByteArray> m_waiting; // made, not yet handed to the worker
    // The text saved last, written or not: what the next save keeps the file's other elements
    // from. Not set until a save of this file.
    std::optional<QByteArray> m_latest;
};
