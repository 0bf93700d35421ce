// Where ZIP packaging stages its copies: beside the program, or in the user's
// cache directory when the program's directory is not the user's to write.
#include "backup/BackupRun.h"
#include "support/mapped_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(Staging, BesideTheProgramWhenWritableElseInTheUsersCache)
{
    MappedDrive drive;
    ::chmod(drive.root().c_str(), 0755);
    drive.write("prog/PKZ.BAT", "");
    drive.write("cache/.keep", "");
    ::chown(drive.host("cache").c_str(), 65534, 65534);
    ::setenv("XDG_CACHE_HOME", drive.host("cache").c_str(), 1);

    EXPECT_EQ(backup::StagingDirectory("C:\\prog"), "C:\\prog\\temp");
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";

    // A user who may not write the program's directory, as for an installed copy.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        const std::string staging = backup::StagingDirectory("C:\\prog");
        if (staging != "C:\\cache\\pelbury\\temp") ::_exit(11);
        try {
            backup::EnsureStagingDirectory("C:\\prog");
        } catch (...) {
            ::_exit(12);
        }
        ::_exit(dos::directoryExists(staging) ? 0 : 13);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(dos::directoryExists("C:\\prog\\temp"));
    ::unsetenv("XDG_CACHE_HOME");
}
