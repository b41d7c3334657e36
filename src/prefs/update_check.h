#pragma once

// Reading the answer of the program's update check: the version file holds
// the newest version between "<version>" and the next "</>" (letter case
// ignored). Versions are compared as one number each: the first field of
// the dotted text × 100 + the second × 10 + the third (5.3.0 is 530, 5.2.10
// is 530 as well, 5.3.12 is 542); a field counts by the digits it begins
// with, later fields are ignored. No windows here.

#include <QString>

namespace kestrova {

struct UpdateAnswer {
    bool read = false; // a version file with a version was received
    QString reason;    // why not, when !read
    QString version;   // the version text as received (not trimmed)
    qint64 number = 0; // its version number
};

// The version number of a dotted version text; each step of the sum is held
// within the 64-bit range, so that any number of digits is safe.
qint64 versionNumber(const QString& version);

// The program's own version text ("5.3.0") and number (530).
QString ownVersionText();
qint64 ownVersionNumber();

// Reads an answer: only a successful (2xx) one whose body holds
// "<version>" and a later "</>" counts; anything else (an error page, a
// portal's sign-in page, an empty body) is a failed check with its reason.
UpdateAnswer readVersionFile(int httpStatus, const QString& body);

// True when the answer announces a version newer than the program's.
bool isNewerThanOwn(const UpdateAnswer& answer);

// True for an address the update check may request (https only).
bool isSecureAddress(const QString& address);

// False when the program has no address for its version file (the default
// build's): the check then asks nothing of the network.
bool updateCheckHasAddress();

} // namespace kestrova
