// The members a ZIP archive's central directory lists, by DOS path or host path.
#pragma once

#include "platform/dos/dos.h"
#include "platform/zip/directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline std::optional<std::vector<zipread::Member>> HostZipMembers(const std::string& host)
{
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto members = zipread::readDirectory(fd);
    ::close(fd);
    return members;
}

inline std::optional<std::vector<zipread::Member>> ZipMembers(std::string_view archive)
{
    return HostZipMembers(dos::toHost(archive));
}
