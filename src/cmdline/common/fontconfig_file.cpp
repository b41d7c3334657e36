/*
 * Builds the fontconfig file for burned-in subtitles from a fixed table of lines and saves it as
 * UTF-8. WriteFontconfigFile() makes the folder first, then saves, and tells the engine only after
 * the save has succeeded; a failure comes back as false with a message for the user.
 */
#include "cmdline/common/fontconfig_file.h"

#include "engine/work_files.h"
#include "platform/checked_save.h"

#include <QDir>
#include <QFileInfo>

namespace kestrova {

QString fontconfigFileText()
{
    // fontconfig applies these rules from top to bottom, so their order matters. "mono" becomes
    // "monospace" first; the next rule then finds a generic family and does not add "sans-serif",
    // as it does for a pattern that names none of the three. ignore_missing lets the file load on
    // a system without /etc/fonts/fonts.conf.
    static const char* const lines[] = {
        "<?xml version=\"1.0\"?>",
        "<fontconfig>",
        "",
        "    <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>",
        "",
        "    <cachedir prefix=\"xdg\">fontconfig</cachedir>",
        "    <cachedir>~/.fontconfig</cachedir>",
        "",
        "    <match target=\"pattern\">",
        "    <test qual=\"any\" name=\"family\"><string>mono</string></test>",
        "    <edit name=\"family\" mode=\"assign\" binding=\"same\"><string>monospace</string></edit>",
        "    </match>",
        "    <match target=\"pattern\">",
        "    <test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>sans-serif</string></test>",
        "    <test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>serif</string></test>",
        "    <test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>monospace</string></test>",
        "    <edit name=\"family\" mode=\"append_last\"><string>sans-serif</string></edit>",
        "    </match>",
        "    <alias>",
        "    <family>Times</family>",
        "    <prefer><family>Times New Roman</family></prefer>",
        "    <default><family>serif</family></default>",
        "    </alias>",
        "    <alias>",
        "    <family>Helvetica</family>",
        "    <prefer><family>Arial</family></prefer>",
        "    <default><family>sans</family></default>",
        "    </alias>",
        "    <alias>",
        "    <family>Courier</family>",
        "    <prefer><family>Courier New</family></prefer>",
        "    <default><family>monospace</family></default>",
        "    </alias>",
        "    <alias>",
        "    <family>serif</family>",
        "    <prefer><family>Times New Roman</family></prefer>",
        "    </alias>",
        "    <alias>",
        "    <family>sans</family>",
        "    <prefer><family>Arial</family></prefer>",
        "    </alias>",
        "    <alias>",
        "    <family>monospace</family>",
        "    <prefer><family>Andale Mono</family></prefer>",
        "    </alias>",
        "    <match target=\"pattern\">",
        "    <test name=\"family\" compare=\"eq\">",
        "    <string>Courier New</string>",
        "    </test>",
        "    <edit name=\"family\" mode=\"prepend\">",
        "    <string>monospace</string>",
        "    </edit>",
        "    </match>",
        "    <match target=\"pattern\">",
        "    <test name=\"family\" compare=\"eq\">",
        "    <string>Courier</string>",
        "    </test>",
        "    <edit name=\"family\" mode=\"prepend\">",
        "    <string>monospace</string>",
        "    </edit>",
        "    </match>",
        "</fontconfig>",
    };
    QString text;
    // The last line gets its CR LF too, so the text ends with a line break.
    for (const char* line : lines)
        text += QLatin1String(line) + QLatin1String("\r\n");
    return text;
}

bool WriteFontconfigFile(QString* error)
{
    const QString path = engine::fontconfigFilePath();
    // mkpath() also succeeds when the folder is already there, and saveFile() runs only after that
    // success. An empty optional means the file was written; otherwise it holds the reason that
    // goes into the message.
    const std::optional<QString> reason = QDir().mkpath(QFileInfo(path).absolutePath())
        ? platform::saveFile(path, fontconfigFileText().toUtf8())
        : std::optional<QString>(QStringLiteral("its folder could not be made"));
    // The caller may pass a null pointer to go without the message. On success *error is left as
    // it was, so the return value is what tells the outcome.
    if (reason && error)
        *error = QStringLiteral("The fontconfig file \"%1\" for burned-in subtitles could not be written (%2).")
                     .arg(path, *reason);
    if (!reason)
        engine::noteFontconfigWritten();
    return !reason;
}

} // namespace kestrova
