#include "shell/ConfigSaver.h"

#include "common/Worker.h"

TConfigSaver::TConfigSaver() : m_worker(std::make_unique<TWorker>())
{
    QObject::connect(m_worker.get(), &TWorker::finished, m_worker.get(), [this] { writeNext(); });
}

TConfigSaver::~TConfigSaver() { Flush(); }

void TConfigSaver::Save(const QString& fileName, TConfigItem& config, const ModuleFilterFlags* moduleFlags)
{
    if (fileName != m_fileName) {
        // Another file: what is pending for the one before goes there first.
        Flush();
        m_fileName = fileName;
    }
    m_latest = ConfigItemFileText(fileName, m_latest ? &*m_latest : nullptr, config, moduleFlags);
    m_waiting = m_latest;
    if (!m_worker->IsRunning()) writeNext();
}

void TConfigSaver::writeNext()
{
    if (!m_waiting) return;
    const QByteArray text = std::move(*m_waiting);
    m_waiting.reset();
    // The write is never stopped half-way: the file is replaced whole or not at all.
    if (!m_worker->Start([text, fileName = m_fileName](TWorker&) { WriteConfigFileText(fileName, text); }))
        m_waiting = text; // not idle after all: the next save or Flush takes it
}

void TConfigSaver::Flush()
{
    // The job does not stop when asked: this waits for its write, whose end is not delivered.
    m_worker->Abandon();
    // The file may be written otherwise next: the save after this one reads it again.
    m_latest.reset();
    if (!m_waiting) return;
    const QByteArray text = std::move(*m_waiting);
    m_waiting.reset();
    WriteConfigFileText(m_fileName, text);
}

bool TConfigSaver::Pending() const { return m_waiting.has_value() || m_worker->IsRunning(); }
