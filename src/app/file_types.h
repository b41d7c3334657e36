#pragma once

// The named file types of the file choosers and drop targets, gathered in
// three sets: media (73 types), 3D LUT (4 types) and executable (1 type).
// The sets are built once at start-up, before the application object, and
// every type is registered under its name. A filter text - type names joined
// by ";" - then says which files a chooser offers and which dropped files a
// window accepts.

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QMimeData;

namespace kestrova {

class FileType {
public:
    QString name() const { return m_name; }
    // "." + extension, ";"-separated, in table order.
    QString extensions() const { return m_extensions; }
    QString macType() const { return m_macType; }
    QString macCreator() const { return m_macCreator; }
    QString mimeType() const { return m_mimeType; }
    QString uti() const { return m_uti; }
    QString conformsTo() const { return m_conformsTo; }
    bool imported() const { return m_imported; }
    bool isRegistered() const { return m_registered; }

    // Changing a field withdraws the registration until the type is next
    // turned into its name.
    void setName(const QString& v)
    {
        m_name = v;
        m_registered = false;
    }
    void setExtensions(const QString& v)
    {
        m_extensions = v;
        m_registered = false;
    }
    void setMacType(const QString& v)
    {
        m_macType = v;
        m_registered = false;
    }
    void setMacCreator(const QString& v)
    {
        m_macCreator = v;
        m_registered = false;
    }
    void setMimeType(const QString& v)
    {
        m_mimeType = v;
        m_registered = false;
    }
    void setUti(const QString& v)
    {
        m_uti = v;
        m_registered = false;
    }
    void setConformsTo(const QString& v)
    {
        m_conformsTo = v;
        m_registered = false;
    }
    void setImported(bool v)
    {
        m_imported = v;
        m_registered = false;
    }

    // The extensions without their dots, in table order.
    QStringList extensionList() const;

    // Turns the type into its name, registering it first when it is not
    // registered (a registered type is not registered again).
    QString toName();

private:
    QString m_name;
    QString m_extensions;
    QString m_macType;
    QString m_macCreator;
    QString m_mimeType;
    QString m_uti;
    QString m_conformsTo;
    bool m_imported = false;
    bool m_registered = false;
};

using FileTypePtr = std::shared_ptr<FileType>;

// The registry of named types (main thread; filled at start-up).
namespace FileTypeRegistry {
// The registered type of that name (exactly as written), or null.
FileTypePtr find(const QString& name);
// How many times a name was registered (each name once in a correct run).
int registrationCount(const QString& name);
QStringList registeredNames();
// Forgets every registration (tests).
void clearForTesting();
} // namespace FileTypeRegistry

// The sets' lists, in building order (empty until built).
const std::vector<FileTypePtr>& LutFileTypeList();
const std::vector<FileTypePtr>& MediaFileTypeList();
const std::vector<FileTypePtr>& ExecutableFileTypeList();

// Build and register the sets; start-up calls each once, in this order.
void BuildLutFileTypes();
void BuildMediaFileTypes();
void BuildExecutableFileType();

// Empties the three lists and the registry (tests).
void resetFileTypesForTesting();

// Filter texts.
QString MediaFileTypes(); // the 73 media names, 739 characters
QString LutFileTypes();   // "Video/Cube;Video/dat;Video/3dl;Video/m3d"

// The "audio" type (media row 4) and the executable set's "Untitled" type.
FileTypePtr AudioFileType();
FileTypePtr ExecutableFileType();

// --- Filter texts on this platform -----------------------------------------
// The type name that stands for folders, and the executable type's name.
inline constexpr const char* FolderFileTypeName = "special/folder";
inline constexpr const char* ExecutableFileTypeName = "Untitled";

// The registered types a filter text names, in its order (unknown names are
// left out).
std::vector<FileTypePtr> typesOfFilter(const QString& filterText);

// Name filters for a file dialog, one per type: "video (*.flv *.FLV ...)".
// Dialog filters are case-sensitive on this platform, so each extension is
// offered in lower and in upper case. The executable type, registered as
// "Untitled", is offered as "Executable Files (*)": the chooser
// (file_chooser.h) narrows it to executable files.
// Folder types are not offered.
QStringList dialogNameFilters(const QString& filterText);

// Whether a file (or folder) belongs to one of the types of a filter text:
// folders when the text names "special/folder"; executable files (whatever
// their name) when it names "Untitled"; otherwise files whose extension,
// in any letter case, is among the types' extensions.
bool fileMatchesFilter(const QString& filterText, const QFileInfo& file);

// Whether a drag may carry a local file or folder that the filter text
// accepts, told from its names alone (it touches no file system): a name
// that ends in an extension of the text's types, any name when the text
// names executable files, and, when it names folders, a name whose ending
// does not read as a file's kind (no ending, or one that is not two to four
// letters: "clips", "Film.2020"), which may be a folder.
bool dropMatchesFilter(const QString& filterText, const QMimeData* data);

} // namespace kestrova
