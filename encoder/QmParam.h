/*
 * QmParam: command encoder of the seal engraving machine.
 *
 * Every builder writes the packets of one request into a buffer that the
 * caller supplies and returns the number of bytes written; every parser scans
 * reply bytes that the caller read from the serial line. The library keeps no
 * state, allocates nothing that the caller must free, and never checks buffer
 * sizes or pointers: the caller supplies at least the maximum length given
 * beside each function.
 *
 * Wire framing: a command byte 0x80..0xFF followed by data bytes 0x00..0x7F.
 * Integers travel in 7-bit groups, most significant first, as 2-byte short or
 * 5-byte long fields. Reals become integers as (int32_t)(value * scale + 0.5).
 */
#ifndef QMPARAM_H
#define QMPARAM_H

#include <stdint.h>

#include "qmparam_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of MoveRecord; any other value encodes as a cut move. */
typedef enum MoveKind {
    Travel = 0,      /* travel move, laser off */
    Cut = 1,         /* cut move, laser on */
    Dot = 2,         /* travel move, then a dwell that fires in place */
    PowerCut = 3,    /* power level (C2) from value, then a cut move */
    PowerCutAlt = 4  /* power level (C1) from value, then a cut move */
} MoveKind;

/* Argument of QM_ProcessStart. */
typedef struct ProcessRecord {
    int32_t startMode; /* 0: prefix D1 11, 1: prefix D1 12, other: none */
    uint32_t param1;   /* small parameter, sent as at most 127 */
    uint32_t param2;   /* small parameter, sent as at most 127 */
    double value1;     /* scale 1000; a result of 0 or less is sent as 0 */
    double value2;     /* scale 1000; a result of 0 or less is sent as 0 */
} ProcessRecord;

/* Argument of QM_GroupStart. */
typedef struct GroupRecord {
    int32_t lowPower;  /* percent, limited to 0..100 */
    int32_t highPower; /* percent, limited to 0..100, at least lowPower */
    int32_t mode;      /* 0..5 sends a mode code; other values send none */
    double speed;      /* scale 1000; not positive sends the no-speed form */
} GroupRecord;

/* Element of the array of QM_MoveTo. Coordinates are millimetres. */
typedef struct MoveRecord {
    int32_t kind;  /* a MoveKind */
    double value;  /* dwell for Dot; power level 0..255 for PowerCut(Alt) */
    double x;
    double y;
} MoveRecord;

/* Element of the arrays of QM_WriteParam and QM_ReadResultParam. */
typedef struct ParamValue {
    int32_t id;     /* parameter number; its low 14 bits are sent */
    uint32_t value; /* parameter value, as a 32-bit pattern */
} ParamValue;

/* Element of the array filled by QM_LookDocNameResult. */
typedef struct DocEntry {
    int32_t id;     /* document number */
    char name[200]; /* 8-bit characters, zero-terminated; longer names are cut to 199 */
} DocEntry;

/* The parameter number whose read returns the machine's edition text. */
#define QM_EDITION_PARAM 767

/* --- Motion packets --------------------------------------------------- */

/* Process start: optional prefix, process parameters, trailer. 18 or 20 bytes. */
QMPARAM_EXPORT int32_t QM_ProcessStart(const ProcessRecord *record, uint8_t *out);
/* Process end (D0). 1 byte. */
QMPARAM_EXPORT int32_t QM_ProcessEnd(uint8_t *out);
/* Group start: mode, speed and power packets. At most 18 bytes. */
QMPARAM_EXPORT int32_t QM_GroupStart(const GroupRecord *record, uint8_t *out);
/* Group end (E0 00). 2 bytes. */
QMPARAM_EXPORT int32_t QM_GroupEnd(uint8_t *out);
/* The packets of count records in array order. At most 18 bytes a record. */
QMPARAM_EXPORT int32_t QM_MoveTo(const MoveRecord *records, uint32_t count, uint8_t *out);
/* Single-axis move. 7 bytes, or 0 (nothing written) for an axis above 127. */
QMPARAM_EXPORT int32_t QM_SoloMoveTo(uint32_t axis, double position, int32_t laserOn,
                                     int32_t lowBitClear, uint8_t *out);
/* Both laser powers, percent; 100 or more (unsigned) counts as 100. 4 or 8 bytes. */
QMPARAM_EXPORT int32_t QM_SetLight(uint32_t lowPower, uint32_t highPower, uint8_t *out);
/* Speed packet, scale 1000. 7 bytes, or 3 when the speed is not positive. */
QMPARAM_EXPORT int32_t QM_SetSpeed(double speed, uint8_t *out);

/* --- Parameter and document packets ----------------------------------- */

/* Ask for each parameter number in turn. 4 bytes a number. */
QMPARAM_EXPORT int32_t QM_ReadAskParam(const int32_t *ids, uint32_t count, uint8_t *out);
/* Ask for the edition text. 4 bytes. */
QMPARAM_EXPORT int32_t QM_ReadAskEdition(uint8_t *out);
/* Set each parameter; the value is sent twice. 14 bytes a value. */
QMPARAM_EXPORT int32_t QM_WriteParam(const ParamValue *values, uint32_t count, uint8_t *out);
/* Parameter values found in a reply, in order. Returns 8 x values stored.
   The caller supplies room for length / 8 values. */
QMPARAM_EXPORT int32_t QM_ReadResultParam(const uint8_t *reply, uint32_t length, ParamValue *out);
/* The edition text of a reply into text (at least 256 bytes), zero-terminated.
   Returns the bytes stored with the zero (1..256), or 0 if there is none.
   A text cut short by the end of the reply is kept up to there. */
QMPARAM_EXPORT int32_t QM_ReadResultEdition(const uint8_t *reply, uint32_t length, char *text);
/* Download a document under a name (zero-terminated, not empty). The name
   stops after the character that takes the header and the encoded name past
   310 bytes. Returns the bytes written: at most 313 + documentLength. */
QMPARAM_EXPORT int32_t QM_DownDocument(const char *name, const uint8_t *document,
                                       uint32_t documentLength, uint8_t *out);
/* Ask for the name of each document number. 4 bytes a number. */
QMPARAM_EXPORT int32_t QM_LookDocName(const int32_t *ids, uint32_t count, uint8_t *out);
/* Document names found in a reply. Returns 204 x complete entries. A name
   longer than 199 characters is cut there; only the id and the name up to its
   zero are written, and an entry cut short by the end of the reply writes
   nothing. The caller supplies room for length / 5 entries. */
QMPARAM_EXPORT int32_t QM_LookDocNameResult(const uint8_t *reply, uint32_t length, DocEntry *out);
/* Delete each document number; the number is sent twice. 6 bytes a number. */
QMPARAM_EXPORT int32_t QM_DeleteDoc(const int32_t *ids, uint32_t count, uint8_t *out);

/* Signatures of the entry points that the controller binds by name. */
typedef int32_t (*QM_ProcessStartFn)(const ProcessRecord *, uint8_t *);
typedef int32_t (*QM_ProcessEndFn)(uint8_t *);
typedef int32_t (*QM_GroupStartFn)(const GroupRecord *, uint8_t *);
typedef int32_t (*QM_GroupEndFn)(uint8_t *);
typedef int32_t (*QM_MoveToFn)(const MoveRecord *, uint32_t, uint8_t *);

#ifdef __cplusplus
}
#endif

#endif /* QMPARAM_H */
