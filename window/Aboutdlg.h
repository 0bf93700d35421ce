// TAboutBoxDlg: the about box as a component. It keeps the four product texts
// and, on every Execute, reads the system's figures afresh, fills a new
// TAboutBox with them and shows it modally.
#pragma once

#include "core/helpers/bounded.h"

#include <QObject>
#include <cstdint>
#include <string>

namespace sysinfo {
class Source;
}

class TAboutBoxDlg : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::string ProductName READ productName WRITE setProductName)
    Q_PROPERTY(std::string Version READ version WRITE setVersion)
    Q_PROPERTY(std::string Copyright READ copyright WRITE setCopyright)
    Q_PROPERTY(std::string Comments READ comments WRITE setComments)

public:
    explicit TAboutBoxDlg(QObject* owner = nullptr);

    const std::string& productName() const { return productName_; }
    void setProductName(const std::string& s) { productName_ = s; }
    const std::string& version() const { return version_; }
    void setVersion(const std::string& s) { version_ = s; }
    const std::string& copyright() const { return copyright_; }
    void setCopyright(const std::string& s) { copyright_ = s; }
    const std::string& comments() const { return comments_; }
    void setComments(const std::string& s) { comments_ = s; }

    // Where the figures come from; the host unless set (not owned).
    void setSystemInfo(const sysinfo::Source* source) { source_ = source; }

    // Shows the box and returns when it has been closed.
    void Execute();

private:
    ShortString<255> productName_;
    ShortString<255> version_;
    ShortString<255> copyright_;
    ShortString<255> comments_;
    const sysinfo::Source* source_ = nullptr;

    // Working storage of the last run.
    ShortString<29> buffer_;           // a registration text, as its 30-character buffer holds it
    std::uint16_t winVersion_ = 0;
    std::uint16_t dosVersion_ = 0;
    std::uint32_t winFlags_ = 0;
};
