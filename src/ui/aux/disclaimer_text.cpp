/*
 * Supplies the licence agreement as one string for display, with Windows line ends. The wording
 * sits in a single raw string literal in UTF-8, and agreementText() decodes it and then turns its
 * line feeds into CR LF, in that order, on a fresh string for each call. Nothing is cached and no
 * member of the window is read, so the literal is the one place to edit the wording. Because the
 * literal is raw, a backslash in it stands for itself, and a closing parenthesis directly followed
 * by a straight double quote would end it early; the quotation marks in the text are curly ones.
 */
#include "ui/aux/window_discl.h"

namespace kestrova {

namespace {

// One paragraph per line; lines are joined with CR LF below.
constexpr const char* AgreementText = R"(End User License Agreement

This End User License Agreement (the “Agreement”) is a legal agreement between you, either an individual person or a single organisation (the “User”), and Quillmar, the maker of Kestrova (“Quillmar”), for the Kestrova software program, which includes the program itself, its built-in presets, its images and its documentation (together the “Program”). By installing, copying or otherwise using the Program, the User agrees to be bound by the terms of this Agreement. If the User does not agree to these terms, the User must not install or use the Program.

Disclaimer

Without FFmpeg, Kestrova serves as an information tool for media files: it lists the files the User adds and shows what the MediaInfo tool reports about them. With FFmpeg, Kestrova is a graphical front end that writes command lines for the outside FFmpeg program and runs it. FFmpeg is made by others, is not part of Kestrova and is not supplied with it; the User chooses, obtains and adds an FFmpeg executable of the User's own choice.

The User is responsible for making sure that any FFmpeg executable used with the Program comes from a trustworthy source and is free of malware, viruses and other harmful code. Quillmar takes no responsibility whatsoever for any FFmpeg executable, for its behaviour or for the results it produces. The license granted in this Agreement does not extend to the codecs, formats, filters and libraries that FFmpeg uses; their use may be subject to licenses, patents and other rights of third parties, which the User must observe on the User's own account.
1. Grant of License
Quillmar grants the User a limited, non-exclusive, non-transferable and revocable license to install and use the Program on computers owned or controlled by the User, for the User's own purposes, in accordance with the terms of this Agreement. All rights not expressly granted to the User in this Agreement are reserved by Quillmar.

2. Ownership and Copies

The Program is licensed, not sold. This Agreement gives the User no title to or ownership of the Program, only a right of use that is limited by its terms. Quillmar owns the Program and all copyrights, trademarks, trade secrets and other intellectual property rights in it, and in every copy of it, whatever the form or medium of that copy. The User may make copies of the Program only as far as they are needed to install and use it under this Agreement and to keep one copy for backup purposes; every copy must carry the notices of Quillmar's rights as they appear in the Program.

3. Other Restrictions

Except as far as applicable law expressly allows it despite this restriction, the User may not, and may not permit anyone else to:

(a) modify, adapt, translate, decompile, disassemble or otherwise reverse engineer the Program, or create works derived from it;

(b) claim the Program or any part of it as the User's own work, or use the names Kestrova and Quillmar, their logos or their images to endorse or promote any product or service without Quillmar's prior written consent;

(c) distribute, sell, rent, lease, lend, sublicense or otherwise transfer the Program or any copy of it to any third party, or offer it for use by others over a network;

(d) use the Program for any purpose that is unlawful or that infringes the rights of others, including the conversion, copying or authoring of media, by the DVD ISO feature or otherwise, that the User has no right to convert, copy or author;

(e) remove, alter or hide any notice of copyright, trademark or other rights of Quillmar that the Program carries or shows, or circumvent any technical measure that protects the Program.


4. Warranties and Limitation of Liability

The Program is provided “as is” and without warranty of any kind, express or implied, including without limitation any warranty of merchantability, fitness for a particular purpose, accuracy, or non-infringement. The entire risk as to the quality and the performance of the Program, and as to the results of its use, lies with the User. Quillmar does not warrant that the Program will meet the User's requirements, that it will work together with any particular FFmpeg executable, codec, player or operating system, or that the files it produces will play on any particular device. Should the Program prove defective, the User bears the entire cost of all necessary servicing, repair or correction, and of recovering any data that was lost.

In no event shall Quillmar be liable for any damages whatsoever, including without limitation direct, indirect, incidental, special or consequential damages, loss of data, loss of profits, or interruption of business, arising out of the use of or the inability to use the Program, even if Quillmar has been advised of the possibility of such damages.

Some places do not allow the exclusion of implied warranties or the limitation of liability for incidental or consequential damages, so some of the exclusions and limitations above may not apply to the User. In such places Quillmar's liability is limited to the smallest extent that the applicable law permits.

The User acknowledges that software defects cannot be ruled out entirely with the present state of technology, and that the Program may not run without interruption or without errors.

5. Injunctive Relief

The User agrees that a breach of the restrictions of this Agreement would cause Quillmar irreparable harm for which damages alone would not be an adequate remedy, and that Quillmar is therefore entitled to seek an injunction or other equitable relief against any such breach, in addition to any other remedy available to it.

6. Miscellaneous
If any action is brought to enforce this Agreement, the party that prevails is entitled to recover its reasonable legal costs and attorneys' fees from the other party.

This Agreement is governed by the laws of the place where Quillmar has its registered seat, without regard to the rules of conflict of laws. If any provision of this Agreement is found to be invalid or unenforceable, the remaining provisions stay in full force and effect.

This Agreement is the entire agreement between the User and Quillmar concerning the Program and replaces all earlier agreements, offers and understandings about it, oral or written. It may be changed only by a written agreement that both the User and Quillmar have signed. A failure or delay of Quillmar in exercising any right under this Agreement is not a waiver of that right, and a waiver of one breach is not a waiver of any other or later breach.

The license granted in this Agreement ends automatically, without notice from Quillmar, if the User fails to comply with any of its terms. When the license ends, the User must stop all use of the Program and destroy every copy of it in the User's possession or control. The sections on ownership, restrictions, warranties and limitation of liability, injunctive relief and these miscellaneous provisions remain in effect after the license has ended.


Kestrova® is a product of Quillmar. Copyright © Quillmar. All rights reserved. All rights not expressly granted in this Agreement are reserved by Quillmar.
)";

} // namespace

// Builds the text in two steps on a local string, so the literal stays untouched and repeated
// calls give equal results. The line layout comes through as written: a paragraph is one long
// line, which leaves wrapping to whatever shows it, and an empty line in the literal stays an
// empty line. The literal starts on the same line as its opening delimiter, so there is no blank
// line at the top, while its closing delimiter stands on a line of its own, so the result ends
// with a CR LF.
QString WindowDiscl::agreementText()
{
    QString text = QString::fromUtf8(AgreementText);
    // Puts a CR before each LF. The replacement holds an LF itself, but replace() does not look
    // again at what it has just inserted, so one pass is enough and it ends. For example "a", LF,
    // LF, "b" is 4 characters and comes out as 6, with the empty line kept. The step counts on
    // bare LF in the literal: a CR already standing before an LF would come out as CR CR LF, and
    // running the step twice would do the same.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The caller gets a string of its own, which it can change without affecting the literal or a
    // later call.
    return text;
}

} // namespace kestrova
