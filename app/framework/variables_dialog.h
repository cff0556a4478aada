// The single-variable dialog: the shared dialog in which correlation,
// regression, the group comparisons, the frequency tables, the ROC and
// method-comparison procedures, meta-analysis, survival, the function plot
// and the rest (46 kinds in all) ask for their variables, criterion and
// options.
//
// The dialog works on the procedure options record only: the opener copies
// the caller's values into the record's dialog fields (bounded copies: a
// name holds at most 263 units), the dialog reads and writes those fields,
// and the opener copies them back when the user accepts. Each acceptance
// also stores the kind's remembered selection into its family's block of
// the record, which F7 puts back in any dialog of the same family; so a
// user who runs correlation and then regression on the same two variables
// types them once.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The families of kinds that share one remembered selection. Family M is
// the two-sample tests' shared selection, kept outside this dialog's
// blocks; kinds without a family remember nothing.
enum class VariablesFamily : char {
    None = 0,
    A = 'A',
    B = 'B',
    C = 'C',
    D = 'D',
    E = 'E',
    F = 'F',
    G = 'G',
    H = 'H',
    I = 'I',
    J = 'J',
    K = 'K',
    L = 'L',
    M = 'M',
};

// One kind of the dialog: its template, the help topic set before it opens,
// the interface string of its window title (0: the template's caption
// stays) and its family.
struct VariablesDialogKind {
    int32_t kind;
    int32_t templateId;
    int32_t helpId;
    uint32_t titleString;
    VariablesFamily family;
};

// The kind's row; null for the numbers that are not kinds of this dialog
// (14, 15, 22, 27, 31, 33 and everything outside 1 to 52).
const VariablesDialogKind* FindVariablesDialogKind(int32_t kind);
// The rows in ascending kind order.
uint32_t VariablesDialogKindCount();
const VariablesDialogKind& VariablesDialogKindAt(uint32_t index);

// What the caller gives and gets back. Names[0..10] are Name1 to Name11
// (Names[8], Name9, is the selection criterion); each is the caller's own
// buffer with its capacity, and a span without storage reads as empty and
// receives nothing. Callers pass scratch buffers for names their kind does
// not use.
struct VariablesDialogEntries {
    WideSpan Names[11];
    int32_t Choice = 0;
    uint8_t Flags[9] = {};
    int32_t Options[4] = {};
    double Values[8] = {};
};

// The size of the status-properties record the dialog takes in.
constexpr uint32_t kStatusPropertiesBytes = 1032;

// Runs the kind's dialog over the main window; true when the user accepted
// and every check passed, the entries then holding the accepted values. The
// caller's values are copied in first (unless a recent command is being
// repeated, in which case the record keeps what its snapshot restored), so
// a number that is not a kind still leaves them in the record; it answers
// false without a dialog. Properties, when given, are the
// kStatusPropertiesBytes of the status variable's definition; without them
// the record's copy is zeroed. They go in only: the caller reads the
// record's StatusProperties after an acceptance.
bool RunVariablesDialog(int32_t kind, VariablesDialogEntries& entries, const uint8_t* properties = nullptr);

// The acceptance step that fills the kind's family block from the record's
// dialog fields and marks the block stored. Nothing for kind 32 and for
// numbers that are not kinds.
void StoreFamilySelection(int32_t kind);

// The two-sample tests' shared selection that kind 11 remembers into. It
// belongs to the descriptive tests' module; until that module fills the
// seam an acceptance in kind 11 stores nothing.
struct TwoSampleSelection {
    uint8_t stored = 0;
    WCHAR names[4][kNameCapacity] = {}; // Name1, Name2, Name9, Name10
    int32_t numbers[3] = {-1, 0, 0};    // Choice (-1: not chosen), Option1, Option2
};
// What the descriptive tests lend: their shared selection. Unset: there
// is none, and kind 11 stores nothing.
struct TwoSampleSelectionServices {
    TwoSampleSelection* (*SharedSelection)();
};
void SetTwoSampleSelectionServices(const TwoSampleSelectionServices& services);
bool IsTwoSampleSelectionServicesFilled();
// The shared selection, or null while the seam is empty.
TwoSampleSelection* GetTwoSampleSelection();

// The stream tags of the family blocks of the procedure options record,
// named by what each holds; the byte offset of each is noted beside it.
namespace FamilyField {
// Family A: kinds 1, 2, 3, 5, 6.
constexpr uint16_t AStored = 2350;        // u8 37320
constexpr uint16_t AName1 = 2360;         // 34144
constexpr uint16_t AName2 = 2370;         // 34672
constexpr uint16_t ACriterion = 2380;     // 35200
constexpr uint16_t AName11 = 2390;        // 35728
constexpr uint16_t AName3 = 2400;         // 36256
constexpr uint16_t AEquation = 2420;      // u16 37312, 65535 (-1) until chosen
constexpr uint16_t ARankChoice = 2430;    // u16 37314
constexpr uint16_t ATransform1 = 2440;    // u8 37316
constexpr uint16_t ATransform2 = 2450;    // u8 37317
constexpr uint16_t ABox7042 = 2460;       // u8 37318
constexpr uint16_t AIntercept = 2470;     // u8 37319
constexpr uint16_t AScatterFlag4 = 2480;  // u8 37321
constexpr uint16_t AScatterChoice = 2490; // 37324
constexpr uint16_t APlotOption1 = 2425;   // kind 6, 37328
constexpr uint16_t AScatterOption1 = 2500; // 37332
constexpr uint16_t AScatterOption2 = 2510; // 37336
constexpr uint16_t ARegressionOption2 = 2512; // kind 5, 37352
// Family B: kinds 4, 18, 25, 36, 38, 39, 40.
constexpr uint16_t BStored = 2560;      // u8 37360
constexpr uint16_t BName1 = 2570;       // 37362
constexpr uint16_t BName2 = 2580;       // 37890
constexpr uint16_t BMountainName3 = 2590; // kind 25, 38418
constexpr uint16_t BCriterion = 2600;   // 38946
constexpr uint16_t BName11 = 2610;      // kinds 4 and 18, 39474
constexpr uint16_t BMultipleName3 = 2620; // kind 39, 40002
constexpr uint16_t BValue1 = 2762;      // f64 40536
constexpr uint16_t BChoice = 2630;      // 40544, -1 until chosen
constexpr uint16_t BOption1 = 2640;     // 40548
constexpr uint16_t BFlag1 = 2650;       // u8 40552..40556: Flag1 to Flag5 of kinds 4 and 39
constexpr uint16_t BMultipleFlag6 = 2700; // u8 40557
constexpr uint16_t BPassingFlag1 = 2710; // u8 40558..40561: kind 18's Flag1 to Flag4
constexpr uint16_t BMountainFlag1 = 2750; // i32 40564, -1 until chosen
constexpr uint16_t BResponsivenessFlag1 = 2760; // u8 40568
constexpr uint16_t BResponsivenessFlag2 = 2761; // u8 40569
constexpr uint16_t BDuplicatesChoice = 2764; // u8 40570
// Family C: kinds 7, 8, 9, 12, 26.
constexpr uint16_t CStored = 2790;    // u8 40576
constexpr uint16_t CName1 = 2800;     // 40578
constexpr uint16_t CName2 = 2810;     // 41106
constexpr uint16_t CName3 = 2820;     // 41634
constexpr uint16_t CCriterion = 2830; // 42162
constexpr uint16_t CFlag1 = 2840;     // u8 42690
constexpr uint16_t CFlag2 = 2850;     // u8 42691
constexpr uint16_t CGraphFlag4 = 2860; // kind 12, u8 42692
constexpr uint16_t CKruskalFlag1 = 2870; // kind 9, u8 42693
constexpr uint16_t COption1 = 2880;   // 42696
constexpr uint16_t COption2 = 2890;   // 42700
constexpr uint16_t CAnovaOption3 = 2900; // kind 7, 42704
constexpr uint16_t CKruskalOption1 = 2902; // kind 9, 42708
constexpr uint16_t CChoice = 2910;    // 42712, -1 until chosen
constexpr uint16_t CValue1 = 2920;    // f64 42720
constexpr uint16_t CAnovaOption2 = 2912; // kinds 7 and 8, 42728
// Family L: kind 51; its first name is the first text of the section's list.
constexpr uint16_t LStored = 2950;    // u8 42736
constexpr uint16_t LName2 = 2960;     // 42738
constexpr uint16_t LName3 = 2980;     // 43794
constexpr uint16_t LName1List = 2990; // text 0 of the list at 44322
constexpr uint16_t LCriterion = 3030; // 58578
constexpr uint16_t LFlag1 = 3180;     // u8 59699
constexpr uint16_t LFlag2 = 3250;     // u8 59706
constexpr uint16_t LFlag3 = 3260;     // u8 59707
constexpr uint16_t LFlag4 = 3292;     // u8 59720
// Family D: kinds 10, 20, 21, 23, 24, 49.
constexpr uint16_t DStored = 3320;       // u8 59736
constexpr uint16_t DKappaFlag1 = 3330;   // u8 59737
constexpr uint16_t DName1 = 3340;        // 59738
constexpr uint16_t DName2 = 3350;        // 60266
constexpr uint16_t DCriterion = 3360;    // 60794
constexpr uint16_t DChartChoice = 3370;  // kind 21, 61324, -1 until chosen
constexpr uint16_t DKappaChoice = 3380;  // kind 20, 61328
constexpr uint16_t DRiskFlag2 = 3390;    // kind 49, u8 61332; Flag3 3400, Flag4 3410
constexpr uint16_t DRiskFlag3 = 3400;
constexpr uint16_t DRiskFlag4 = 3410;
constexpr uint16_t DChartFlag1 = 3411;   // kind 21, u8 61335..61337
// Family E: kinds 16, 17, 34, 35, 37, 52.
constexpr uint16_t EStored = 3440;       // u8 61344
constexpr uint16_t EDotFlag1 = 3450;     // kinds 34 and 35, u8 61345
constexpr uint16_t EChoice = 3460;       // 61348
constexpr uint16_t ECriterionOption1 = 3470; // kind 35, 61352
constexpr uint16_t EOption1 = 3480;      // 61356
constexpr uint16_t EOption2 = 3490;      // 61360
constexpr uint16_t ERocOption3 = 3500;   // kind 17, 61364
constexpr uint16_t EName1 = 3510;        // 61368; names 2 to 6 of kind 16 follow at 3520..3560
constexpr uint16_t EName7 = 3570;        // 64536
constexpr uint16_t ECriterion = 3580;    // 65064
constexpr uint16_t EName11 = 3585;       // kind 52, 65592
constexpr uint16_t ERocFlag1 = 3590;     // u8 66120..66128: kind 17's Flag1 to Flag9
constexpr uint16_t ECriterionFlag2 = 3680; // kind 35, u8 66129
constexpr uint16_t ECriterionFlag3 = 3690; // u8 66130
constexpr uint16_t EValue1 = 3700;       // f64 66136..66192
// Family F: kind 13.
constexpr uint16_t FStored = 3800;    // u8 66200
constexpr uint16_t FName1 = 3810;     // 66202
constexpr uint16_t FName7 = 3820;     // 66730
constexpr uint16_t FCriterion = 3830; // 67258
constexpr uint16_t FName10 = 3840;    // 67786
constexpr uint16_t FFlag1 = 3890;     // u8 81008..81012
// Family G: kind 19.
constexpr uint16_t GStored = 3960;    // u8 81016
constexpr uint16_t GValue1 = 3970;    // f64 81024
constexpr uint16_t GOption3 = 3980;   // 81032
constexpr uint16_t GName1 = 3990;     // 81036..82620: names 1 to 4
constexpr uint16_t GCriterion = 4030; // 83148
constexpr uint16_t GChoice = 4040;    // 83676
constexpr uint16_t GOption2 = 4050;   // 83680
constexpr uint16_t GOption1 = 4060;   // 83684
constexpr uint16_t GOption4 = 4065;   // 83688
constexpr uint16_t GFlag1 = 4070;     // u8 83692
// Family H: kind 28.
constexpr uint16_t HStored = 4100;    // u8 83696
constexpr uint16_t HName1 = 4110;     // 83698
constexpr uint16_t HName2 = 4120;     // 84226
constexpr uint16_t HCriterion = 4130; // 84754
constexpr uint16_t HName11 = 4140;    // 85282
constexpr uint16_t HChoice = 4150;    // 85812
constexpr uint16_t HOption1 = 4160;   // 85816
constexpr uint16_t HOption2 = 4170;   // 85820
constexpr uint16_t HFlag1 = 4180;     // u8 85824..85826
// Family I: kinds 29, 30, 41 to 46, 50. The thirteen further names of the
// meta-analysis kinds stand at 4280 to 4400 (87942 to 94278) in the order
// of MetaNameSlot below.
constexpr uint16_t IStored = 4230;    // u8 85828
constexpr uint16_t IName1 = 4240;     // 85830
constexpr uint16_t IForestName2 = 4250; // 86358, 86886, 87414: the forest plot's names 2 to 4
constexpr uint16_t IMetaNames = 4280; // 87942
constexpr uint16_t ICriterion = 4410; // 94806
constexpr uint16_t IOption1 = 4420;   // 95336
constexpr uint16_t IForestFlag1 = 4430; // u8 95340
constexpr uint16_t IForestFlag2 = 4440; // u8 95341
constexpr uint16_t IGenericFlag4 = 4450; // kind 50, u8 95342
constexpr uint16_t IFlag1 = 4460;     // u8 95343
constexpr uint16_t IFlag2 = 4470;     // u8 95344
constexpr uint16_t IFlag3 = 4480;     // u8 95345
constexpr uint16_t IFlag6 = 4490;     // u8 95346
constexpr uint16_t IFlag5 = 4500;     // u8 95347
// Family J: kind 47.
constexpr uint16_t JStored = 4530;    // u8 95348
constexpr uint16_t JName1 = 4540;     // 95350
constexpr uint16_t JName2 = 4550;     // 95878
constexpr uint16_t JCriterion = 4560; // 96406
constexpr uint16_t JOption1 = 4570;   // 96936
constexpr uint16_t JChoice = 4580;    // 96940
constexpr uint16_t JFlag1 = 4590;     // u8 96944
constexpr uint16_t JFlag2 = 4600;     // u8 96945
// Family K: kind 48.
constexpr uint16_t KStored = 4630;    // u8 96952
constexpr uint16_t KName1 = 4640;     // 96954..99594: names 1 to 6
constexpr uint16_t KValue1 = 4700;    // f64 100128..100152
constexpr uint16_t KFlag1 = 4740;     // u8 100160
} // namespace FamilyField

// The tag of a meta-analysis kind's further name n (2 to 7) in family I's
// block; 0 when the kind does not remember that name.
uint16_t MetaNameSlot(int32_t kind, int32_t n);
