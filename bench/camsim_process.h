// A camsim process on a pseudo-terminal for the benchmarks, ended when it goes out of scope.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace bench {

class Camsim {
  public:
    Camsim(const std::string& bin, const QStringList& extra) {
        process_.start(QString::fromStdString(bin + "/camsim"), QStringList{"--pty"} + extra);
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000))
            throw std::runtime_error("camsim did not start");
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed().toStdString();
    }
    ~Camsim() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    Camsim(const Camsim&) = delete;
    Camsim& operator=(const Camsim&) = delete;
    const std::string& Path() const { return path_; }

  private:
    QProcess process_;
    std::string path_;
};

}  // namespace bench
