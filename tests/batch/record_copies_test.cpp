#include "batch/record_copies.h"

#include "records/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

using namespace kestrova;

namespace {

// Gives every field a value that differs from its default and, within its
// kind, from every other field (the n-th field of a kind gets a value made
// from n). Returns the number of fields set.
template <class Record>
int fillDistinct(Record& r, std::vector<File>& files, int salt = 1)
{
    int n = 0;
    r.visitFields([&](const char* name, auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        ++n;
        if constexpr (std::is_same_v<T, qint64>)
            v = 1000 * salt + n;
        else if constexpr (std::is_same_v<T, bool>)
            v = !v;
        else if constexpr (std::is_same_v<T, double>)
            v = 0.5 + n + 1000.0 * salt;
        else if constexpr (std::is_same_v<T, QString>)
            v = QStringLiteral("text %1/%2 of %3").arg(salt).arg(n).arg(QLatin1String(name));
        else if constexpr (std::is_same_v<T, Color>)
            v = Color(quint32(100000 * salt + 7 * n));
        else if constexpr (std::is_same_v<T, File>) {
            v = makeFile(QStringLiteral("/tmp/file-%1-%2").arg(salt).arg(n));
            files.push_back(v);
        }
    });
    return n;
}

// Field by field: values equal; File fields the very same object.
template <class Record>
void expectSameValues(const Record& a, const Record& b)
{
    std::vector<const void*> fieldsOfB;
    b.visitFields([&](const char*, const auto& v) { fieldsOfB.push_back(&v); });
    size_t i = 0;
    a.visitFields([&](const char* name, const auto& va) {
        using T = std::remove_cvref_t<decltype(va)>;
        const T& vb = *static_cast<const T*>(fieldsOfB[i++]);
        SCOPED_TRACE(name);
        if constexpr (std::is_same_v<T, double>)
            EXPECT_EQ(std::memcmp(&va, &vb, sizeof va), 0); // to the last bit
        else {
            EXPECT_TRUE(va == vb);
        }
    });
}

template <class Record, class CopyFn>
void checkCopy(CopyFn copyFn)
{
    SCOPED_TRACE(typeid(Record).name());
    // A fresh record copies to a fresh record.
    auto fresh = std::make_shared<Record>();
    expectSameValues(*copyFn(fresh), Record{});

    // Every field travels, File fields as the same object.
    auto source = std::make_shared<Record>();
    std::vector<File> files;
    const int n = fillDistinct(*source, files);
    EXPECT_EQ(n, Record::fieldCount);
    auto copy = copyFn(source);
    ASSERT_NE(copy, source);
    expectSameValues(*copy, *source);

    // Independent afterwards, both ways.
    const Record before = *source;
    std::vector<File> more;
    fillDistinct(*copy, more, 2); // flips Booleans, replaces every other value
    expectSameValues(*source, before);
    Record copied = *copy;
    fillDistinct(*source, more, 3);
    expectSameValues(*copy, copied);

    // A null source is an error, not a crash.
    EXPECT_THROW(copyFn(std::shared_ptr<Record>()), NilObjectException);
}

} // namespace

TEST(RecordCopies, EveryClassCopiesEveryFieldIndependently)
{
    checkCopy<VideoObject>(CopyVideoObject);
    checkCopy<AudioObject>(CopyAudioObject);
    checkCopy<SubtitleObject>(CopySubtitleObject);
    checkCopy<MetadataObject>(CopyMetadataObject);
    checkCopy<GeneralObject>(CopyGeneralObject);
    checkCopy<AdvancedObject>(CopyAdvancedObject);
    checkCopy<FilterObject>(CopyFilterObject);
}

TEST(RecordCopies, FileFieldsShareTheObjectButNotTheField)
{
    auto audio = std::make_shared<AudioObject>();
    audio->ExternalFile = makeFile(QStringLiteral("/media/extra audio.wav"));
    auto copy = CopyAudioObject(audio);
    EXPECT_EQ(copy->ExternalFile.get(), audio->ExternalFile.get());
    copy->ExternalFile.reset();
    EXPECT_NE(audio->ExternalFile, nullptr);

    auto adv = std::make_shared<AdvancedObject>();
    adv->EncodeOption_HWAsyncDepth = 7; // not a default: every field travels
    adv->EncodeOption_265ToneMappingFile = makeFile(QStringLiteral("/tmp/tone.json"));
    auto advCopy = CopyAdvancedObject(adv);
    EXPECT_EQ(advCopy->EncodeOption_HWAsyncDepth, 7);
    EXPECT_EQ(advCopy->EncodeOption_265ToneMappingFile, adv->EncodeOption_265ToneMappingFile);
}
