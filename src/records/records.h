#pragma once

// Every record class: the batch item and all its sub-records. Code that uses
// only some of them includes their own headers instead (records/batch_item.h
// for the item, records/video_record.h for its video settings, ...), so that
// a change to one record rebuilds only its users; records/records_fwd.h names
// them all and the item handle for code that only passes them along.

#include "records/advanced_record.h"
#include "records/audio_record.h"
#include "records/batch_item.h"
#include "records/chapters_record.h"
#include "records/filter_record.h"
#include "records/general_record.h"
#include "records/metadata_record.h"
#include "records/subtitle_record.h"
#include "records/video_record.h"
