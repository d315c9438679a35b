// A camsim process serving a pseudo-terminal, for tests that run the programs as a user
// does: started and stopped by pid, what crossed the line read back from its --verbose log.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace testsupport {

inline QString BinDir() {
    return QStringLiteral(CAMADJUST_BIN_DIR);
}

// The rows of a camadjust-cli log (CR LF after each), none when it cannot be read.
inline QStringList LogRows(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList rows = QString::fromUtf8(f.readAll()).split("\r\n");
    rows.removeAll(QString());
    return rows;
}

// Stopped by pid when the test ends.
class CamsimProcess {
  public:
    explicit CamsimProcess(const QStringList& extra = {}) {
        process_.start(BinDir() + "/camsim", QStringList{"--pty", "--verbose"} + extra);
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000)) {
            path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        }
    }
    ~CamsimProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }
    QString Path() const { return path_; }
    QProcess& Process() { return process_; }

    // Identification requests (ENQ) the tool has sent so far.
    int Enquiries() {
        log_ += process_.readAllStandardError();
        return static_cast<int>(log_.count("  to camera    05 | ENQ\n"));
    }

    // Every byte the tool sent, in order, from the camera's log.
    std::vector<std::uint8_t> Received() {
        log_ += process_.readAllStandardError();
        std::vector<std::uint8_t> received;
        for (const QByteArray& line : log_.split('\n')) {
            const int from = line.indexOf("  to camera    ");
            const int to = line.indexOf(" | ");
            if (from < 0 || to < from)
                continue;
            for (const QByteArray& f : line.mid(from + 15, to - from - 15).split(' '))
                received.push_back(static_cast<std::uint8_t>(f.toUInt(nullptr, 16)));
        }
        return received;
    }

    // The command payloads the tool sent: the frames that begin with STX.
    std::vector<std::vector<std::uint8_t>> Commands() {
        const std::vector<std::uint8_t> received = Received();
        std::vector<std::vector<std::uint8_t>> commands;
        for (std::size_t i = 0; i + 19 <= received.size(); ++i) {
            if (received[i] != 0x02)
                continue;
            commands.emplace_back(received.begin() + i + 1, received.begin() + i + 16);
            i += 18;
        }
        return commands;
    }

  private:
    QProcess process_;
    QString path_;
    QByteArray log_;
};

}  // namespace testsupport
