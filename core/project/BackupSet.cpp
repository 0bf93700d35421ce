#include "core/project/BackupSet.h"

#include "core/project/ProjectReader.h"
#include "platform/dos/dos.h"

#include <QLocale>

std::string FormatBackupSet(std::string_view setName, std::string_view projectFile, std::string_view date,
                            const SortedStringList& entries)
{
    std::string text;
    auto line = [&text](std::string_view s) {
        text += s;
        text += "\r\n";
    };
    line(setName);
    line(projectFile);
    line(date);
    for (std::size_t i = 0; i < entries.size(); ++i) line(entries.at(i));
    return text;
}

int WriteBackupSet(const std::string& path, std::string_view setName, std::string_view projectFile,
                   std::string_view date, const SortedStringList& entries)
{
    return dos::writeFileAtomic(path, FormatBackupSet(setName, projectFile, date, entries));
}

void ReadBackupSet(const std::string& path, const BackupSetTarget& target)
{
    TextLineReader reader;
    reader.open(path);
    try {
        target.setName(reader.readLine(kSetNameLength));
        target.projectFile(reader.readLine(kSetProjectLength));
        target.date(reader.readLine(kSetDateLength));
        target.clearEntries();
        do {
            target.addEntry(reader.readLine(kSetEntryLength));
        } while (!reader.eof());
    } catch (...) {
        reader.close();
        throw;
    }
    reader.close();
}

BackupSetTarget GatherBackupSet(BackupSetData& data)
{
    return {
        [&data](const std::string& s) { data.setName = s; },
        [&data](const std::string& s) { data.projectFile = s; },
        [&data](const std::string& s) { data.date = s; },
        [&data] { data.entries.clear(); },
        [&data](const std::string& s) { data.entries.push_back(s); },
    };
}

BackupSetData ReadBackupSet(const std::string& path)
{
    BackupSetData data;
    ReadBackupSet(path, GatherBackupSet(data));
    return data;
}

namespace {

// The locale's long time format names the time zone; the old platform's
// long time never did.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') {
            while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

std::string dateText(const QLocale& locale, const QDate& date)
{
    return locale.toString(date, locale.dateFormat(QLocale::ShortFormat)).toStdString();
}

std::string timeText(const QLocale& locale, const QTime& time)
{
    return locale.toString(time, longTimeFormat(locale)).toStdString();
}

} // namespace

std::string DateTimeToStr(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    std::string text = dateText(locale, when.date());
    const QTime t = when.time();
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0) text += " " + timeText(locale, t);
    return text;
}

std::string DateAndTimeText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return dateText(locale, when.date()) + " " + timeText(locale, when.time());
}
