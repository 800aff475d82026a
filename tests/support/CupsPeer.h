#pragma once
// A private CUPS scheduler for the tests: cupsd with its own configuration in a temporary folder,
// listening only on a socket there, with one cups-pdf queue whose PDFs land in outDir(). The
// cups-pdf settings are given to it in a private mount namespace, so nothing of the system's CUPS
// is touched. CUPS_SERVER is pointed at the socket for this process and its children. The
// scheduler runs in its own process group under `timeout` and is stopped when the object goes.

#include <string>

namespace orv::test {

class CupsPeer {
  public:
    CupsPeer();
    ~CupsPeer();
    CupsPeer(const CupsPeer&) = delete;
    CupsPeer& operator=(const CupsPeer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    static constexpr const char* kQueue = "orvantapdf";
    const std::string& outDir() const { return outDir_; }
    // The PDF of the next finished job (waits up to `timeoutMs`); empty when none came.
    std::string waitForPdf(int timeoutMs = 60000) const;

  private:
    void stop();
    std::string dir_, outDir_, socket_, error_;
    int pid_ = -1;
};

}  // namespace orv::test
