// Tests of the VRML table: its entries in order, the node entries and their member
// lists, the member types, the call forms, the descriptions, the name lookup and the
// creation and release of the two lists of every entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "refbase/RefBaseTestUtil.h"
#include "refbase/uBase.h"

namespace {

using namespace klv::refbase::testing;

using klv::platform::Cp1251LowerCase;

// Compares the whole VRML table with expectations written out here: the names in row order, the
// member list of each node, the call forms, the categories and the description totals. The suite
// setup fills the table once and the fixture tests only read it, so they do not depend on each
// other's order. The expectations are tied together by row index, so a row inserted or removed
// shifts NodeFields, MethodSyntax, the category ranges and the quoted rows alike. The lifecycle
// test comes last, outside the fixture, because it releases the lists and builds them again.
class Vrml : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&CountPass);
    // Passes is a counter shared with other tests, so it is cleared just before the fill and
    // copied right after it; later pump calls then cannot change FillPasses.
    Passes = 0;
    FillVRML();
    FillPasses = Passes;
  }
  static void TearDownTestSuite() { SetReferenceMessagePump(nullptr); }
  static int FillPasses;
};
int Vrml::FillPasses = 0;

// The names of all rows in table order, separated by blanks; the position of a word is its row
// index, so "r" is 0, "length()" 15 and "Box" 66. The pieces are joined by the compiler, so each
// piece but the last has to end with a blank, or two names would merge and shift every later
// index. Names may repeat, also with another case: "point" is row 28 and "Point" row 52.
const char* const AllNames =
    "r g b setHSV getHSV toString x y z add subtract multiply divide normalize dot length() "
    "length comp array angle getAxis setAxis inverse multvec slerp cross negate vector point "
    "color SFString SFBool SFTime SFInt32 SFFloat SFColor SFVec2f SFVec3f SFNode SFImage "
    "SFRotation MFString MFInt32 MFFloat MFColor MFNode MFVec2f MFVec3f MFTime MFRotation "
    "Normal Coordinate Point TIME Color Polyline2D Shape Appearance geometry Material "
    "diffuseColor specularColor emissiveColor ambientIntensity shininess transparency Box size "
    "Cone bottomRadius height side bottom Cylinder radius top Sphere Text string FontStyle "
    "maxExtent family style justify language spacing horizontal leftToRight topToBottom Text3D "
    "creaseAngle depth IndexedFaceSet set_colorIndex set_coordIndex set_normalIndex "
    "set_texCoordIndex coord coordIndex colorIndex colorPerVertex normalIndex normalPerVertex "
    "texCoord textureCoordinate texCoordIndex ccw convex solid IndexedLineSet PointSet "
    "ElevationGrid set_height xDimension xSpacing zDimension zSpacing GeoElevationGrid "
    "set_yScale GeoOrigin geoSystem geoGridOrigin yScale Extrusion set_orientation orientation "
    "set_scale scale set_spine spine set_crossSection crossSection beginCap endCap Anchor "
    "addChildren removeChildren children url parameter description bboxCenter bboxSize "
    "Collision collideTime collide proxy Billboard axisOfRotation LOD level center range Switch "
    "whichChoice choice Transform rotation scaleOrientation translation Group Inline "
    "DirectionalLight on intensity direction PointLight location attenuation SpotLight "
    "cutOffAngle beamWidth TimeSensor isActive time cycleTime fraction_changed cycleInterval "
    "enabled loop startTime stopTime TouchSensor hitPoint_changed hitNormal_changed "
    "hitTextCoord_changed isOver touchTime VisibilitySensor enterTime exitTime ProximitySensor "
    "position_changed orientation_changed CylinderSensor trackPoint_changed rotation_changed "
    "offset autoOffset maxAngle minAngle diskAngle PlaneSensor translation_changed maxPosition "
    "minPosition SphereSensor KbdSensor keyDown keyUp DropSensor hitPoint hitNormal hitTexCoord "
    "dropTime nodeChain GeoTouchSensor hitTexCoord_changed hitGeoCoord_changed "
    "ScalarInterpolator set_fraction value_changed key keyValue OrientationInterpolator "
    "CoordinateInterpolator PositionInterpolator NormalInterpolator ColorInterpolator "
    "GeoPositionInterpolator geovalue_changed Sound source priority minBack minFront maxBack "
    "maxFront spatialize AudioClip duration_changed pitch ImageTexture repeatS repeatT "
    "MovieTexture speed PixelTexture image TextureTransform TextureCoordinate GeoOrigin "
    "geoCoords rotateYUp GeoCoordinate GeoLocation GeoMetadata data summary GeoLOD child1Url "
    "child2Url child3Url child4Url rootUrl rootNode NurbsCurve controlPoint weight tessellation "
    "knot order NurbsGroup tessellationScale NurbsSurface uTessellation vTessellation "
    "TrimmedSurface addTrimmingContour removeTrimmingContour trimmingContour surface Contour2D "
    "NurbsCurve2D NurbsPositionInterpolator dimension keyWeight NurbsTextureSurface uDimension "
    "uKnot uOrder vDimension vKnot vOrder CoordinateDeformer inputCoord inputTransform "
    "outputCoord wDimension wKnot wOrder WorldInfo title info NavigationInfo set_bind isBound "
    "avatarSize headlight type visibilityLimit Viewpoint bindTime fieldOfView position jump "
    "Background skyColor skyAngle groundColor groundAngle backUrl bottomUrl leftUrl rightUrl "
    "frontUrl topUrl Fog fogType visibilityRange Script directOutput mustEvaluate Browser "
    "getName getVersion getCurrentSpeed getCurrentFrameRate getWorldURL setDescription "
    "createVrmlFromURL createVrmlFromString replaceWorld loadURL addRoute deleteRoute "
    "VrmlMatrix setTransform getTransform inverse transpose multLeft multRight multVecMatrix "
    "multMatrixVec";

// The expected member list of one node: Index is its row in VRMLTable, and Names holds the lines
// of its Fields list in order, separated by blanks.
struct TNodeFields {
  int Index;
  const char* Names;
};
// Holds the 94 nodes that have members. The six nodes without any are left out and are checked by
// name in the test below. The spelling is that of the Fields lines, which can differ in case from
// the entry they refer to: row 57 lists "material" while the entry is "Material". One entry can
// serve several nodes, as "size" at row 67 does for Box, FontStyle and both VisibilitySensor and
// ProximitySensor.
const TNodeFields NodeFields[] = {
    {35, "r g b setHSV getHSV toString"},
    {36, "x y add subtract multiply divide normalize dot length toString"},
    {37, "x y z add cross divide dot length multiply negate subtract normalize toString"},
    {38, "toString"},
    {39, "x y comp array toString"},
    {40, "x y z angle getAxis setAxis inverse multiply multvec slerp toString"},
    {41, "length toString"},
    {42, "length toString"},
    {43, "length toString"},
    {44, "length toString"},
    {45, "length toString"},
    {46, "length toString"},
    {47, "length toString"},
    {48, "length toString"},
    {49, "length toString"},
    {50, "vector"},
    {51, "point"},
    {52, "Point"},
    {54, "Color"},
    {55, "Point"},
    {56, "Appearance geometry"},
    {57, "material"},
    {59, "diffuseColor specularColor emissiveColor ambientIntensity shininess transparency"},
    {66, "size"},
    {68, "bottomRadius height side bottom"},
    {73, "radius height side bottom top"},
    {76, "radius"},
    {77, "string FontStyle length maxExtent"},
    {79, "family style justify language size spacing horizontal leftToRight topToBottom"},
    {89, "string FontStyle creaseAngle depth"},
    {92,
     "set_colorIndex set_coordIndex set_normalIndex set_texCoordIndex Color coord coordIndex "
     "colorIndex colorPerVertex creaseAngle Normal normalIndex normalPerVertex texCoord "
     "texCoordIndex ccw convex solid"},
    {104, "Point"},
    {109, "set_colorIndex set_coordIndex Color coord coordIndex colorIndex colorPerVertex"},
    {110, "Color coord"},
    {111,
     "set_height Color height xDimension xSpacing zDimension zSpacing creaseAngle Normal "
     "texCoord ccw colorPerVertex normalPerVertex solid"},
    {117,
     "set_height set_yScale Color Normal texCoord ccw colorPerVertex creaseAngle GeoOrigin "
     "geoSystem geoGridOrigin height normalPerVertex solid xDimension xSpacing yScale zDimension "
     "zSpacing"},
    {123,
     "set_orientation orientation set_scale scale set_spine spine set_crossSection crossSection "
     "ccw solid convex creaseAngle beginCap endCap orientation"},
    {134, "addChildren removeChildren children url parameter description bboxCenter bboxSize"},
    {143, "addChildren removeChildren collideTime children collide proxy bboxCenter bboxSize"},
    {147, "addChildren removeChildren children axisOfRotation bboxCenter bboxSize"},
    {149, "level center range"},
    {153, "whichChoice choice"},
    {156,
     "addChildren removeChildren children center rotation scale scaleOrientation translation "
     "bboxCenter bboxSize"},
    {160, "addChildren removeChildren children bboxCenter bboxSize"},
    {161, "url bboxCenter bboxSize"},
    {162, "on intensity ambientIntensity Color direction"},
    {166, "on intensity ambientIntensity Color location attenuation radius"},
    {169,
     "on intensity ambientIntensity Color location direction attenuation radius cutOffAngle "
     "beamWidth"},
    {172, "isactive time cycleTime fraction_changed cycleInterval enabled loop startTime stopTime"},
    {182, "hitPoint_changed hitNormal_changed hitTextCoord_changed isActive isOver touchTime enabled"},
    {188, "enterTime exitTime isActive enabled center size"},
    {191, "isActive position_changed orientation_changed enterTime exitTime center size enabled"},
    {194,
     "isActive trackPoint_changed rotation_changed enabled offset autoOffset maxAngle minAngle "
     "diskAngle"},
    {202,
     "isActive trackPoint_changed translation_changed enabled offset autoOffset maxPosition "
     "minPosition"},
    {206, "isActive trackPoint_changed rotation_changed enabled offset autoOffset"},
    {207, "enabled isActive keyDown keyUp"},
    {210, "enabled hitPoint hitNormal hitTexCoord dropTime nodeChain url"},
    {216,
     "enabled geoSystem hitNormal_changed hitPoint_changed hitTexCoord_changed "
     "hitGeoCoord_changed isActive isOver touchTime"},
    {219, "set_fraction value_changed key keyValue"},
    {224, "set_fraction value_changed key keyValue"},
    {225, "set_fraction value_changed key keyValue"},
    {226, "set_fraction value_changed key keyValue"},
    {227, "set_fraction value_changed key keyValue"},
    {228, "set_fraction value_changed key keyValue"},
    {229, "set_fraction value_changed key keyValue GeoOrigin geoSystem geovalue_changed"},
    {231, "source location direction intensity priority minBack minFront maxBack maxFront spatialize"},
    {239, "duration_changed isActive url loop pitch startTime stopTime description"},
    {242, "url repeatS repeatT"},
    {245, "duration_changed isActive loop speed startTime stopTime url repeatS repeatT"},
    {247, "repeatS repeatT image"},
    {249, "scale rotation center translation"},
    {250, "Point"},
    {251, "geoSystem geoCoords rotateYUp"},
    {254, "GeoOrigin geoSystem Point"},
    {255, "geoCoords children GeoOrigin geoSystem"},
    {256, "data summary url"},
    {259,
     "center child1Url child2Url child3Url child4Url GeoOrigin geoSystem range rootUrl rootNode "
     "children"},
    {266, "controlPoint weight tessellation knot order"},
    {272, "addChildren removeChildren children tessellationScale bboxCenter bboxSize"},
    {274, "controlPoint texCoord uTessellation vTessellation weight ccw solid"},
    {277, "addTrimmingContour removeTrimmingContour trimmingContour surface"},
    {282, "addChildren removeChildren children"},
    {283, "controlPoint tessellation weight knot order"},
    {284, "set_fraction dimension keyValue keyWeight knot order value_changed"},
    {287, "controlPoint weight uDimension uKnot uOrder vDimension vKnot vOrder"},
    {294,
     "addChildren removeChildren children controlPoint inputCoord inputTransform outputCoord "
     "weight bboxCenter bboxSize uDimension uKnot uOrder vDimension vKnot vOrder wDimension "
     "wKnot wOrder"},
    {301, "title info"},
    {304, "set_bind isBound avatarSize headlight speed type visibilityLimit"},
    {311, "set_bind isBound bindTime fieldofview position orientation jump description"},
    {316,
     "set_bind isBound skyColor skyAngle groundColor groundAngle backUrl bottomUrl leftUrl "
     "rightUrl frontUrl topUrl"},
    {327, "set_bind isBound Color fogType visibilityRange"},
    {330, "directOutput mustEvaluate url"},
    {333,
     "getName getVersion getCurrentSpeed getCurrentFrameRate getWorldURL setDescription "
     "createVrmlFromURL createVrmlFromString replaceWorld loadURL addRoute deleteRoute"},
    {346, "setTransform getTransform inverse transpose multLeft multRight multVecMatrix multMatrixVec"},
};

// The expected call form by row index; a row that is not a key here must have an empty
// MethodSyntax. Besides methods, the map covers the data types at rows 35 to 49 and VrmlMatrix at
// 346, whose call form is a constructor beginning with "new". The texts are compared character by
// character, so the double blank in "dot(SFVec2f  vec)" and the spelling "SFVect2f" have to stay
// as they are.
const std::map<int, std::string> MethodSyntax = {
    {3, "void setHSV (float h, float s, float v)"},
    {4, "numeric[3] getHSV()"},
    {5, "string toString()"},
    {9, "SFVec2f add(SFVec2f vec)"},
    {10, "SFVec2f subtract(SFVec2f vec)"},
    {11, "SFVec2f multiply(number n)"},
    {12, "SFVec2f divide(number n)"},
    {13, "SFVec2f normalize()"},
    {14, "numeric dot(SFVec2f  vec)"},
    {15, "numeric length()"},
    {20, "SFVec3f getAxis()"},
    {21, "void setAxis(SFVec3f vec)"},
    {22, "SFRotation inverse()"},
    {23, "SFVec3f multvec(SFVec3f vec)"},
    {24, "SFRotation slerp(SFRotation destrotation, number t)"},
    {25, "SFVec3f cross( SFVec3f vec)"},
    {26, "SFVec3f negate()"},
    {35, "new SFColor(float r, float g, float b)"},
    {36, "new SFVect2f (number x, number y)"},
    {37, "new SFVec3f(number x, number y, number z)"},
    {38, "new SFNode(vrmlstring)"},
    {39, "new SFImage(x, y, comp, array)"},
    {40, "new SFRotation(number x, number y, number z, SFFloat angle)"},
    {41, "new MFString([SFString, SFString, ...])"},
    {42, "new MFInt32([number, number, ...])"},
    {43, "new MFFloat([number, number, ...])"},
    {44, "new MFColor([SFColor, SFColor, ...])"},
    {45, "new MFNode([SFNode, SFNode, ...])"},
    {46, "new MFVec2f([SFVect2f, SFVect2f, ...])"},
    {47, "new MFVec3f([SFVec3f, SFVec3f, ...])"},
    {48, "new MFTime([SFTime, SFTime, ...])"},
    {49, "new MFRotation([SFRotation,  SFRotation, ...])"},
    {334, "SFString getName()"},
    {335, "SFString getVersion()"},
    {336, "SFFloat getCurrentSpeed()"},
    {337, "SFString getCurrentFrameRate()"},
    {338, "SFString getWorldURL()"},
    {339, "void setDescription(SFString description)"},
    {340, "void createVrmlFromURL(MFString url, SFNode node, SFString event)"},
    {341, "MFNode createVrmlFromString(SFString vrmlsyntax)"},
    {342, "void replaceWorld(MFNode nodes)"},
    {343, "void loadURL(MFString url, MFString parameter)"},
    {344, "void addRoute(SFNode fromnode, SFString fromeventout, SFNode tonode, SFString toeventin)"},
    {345, "void deleteRoute(SFNode fromnode, SFString fromeventout, SFNode tonode, SFString toeventin)"},
    {346, "new VrmlMatrix(f11, f12, f21, f22)"},
    {347,
     "void setTransform(SFVec3f translation, SFRotation rotation, SFVec3f scale, SFRotation scaleOrientation, SFVec3f "
     "center)"},
    {348, "void getTransform(SFVec3f translation, SFRotation rotation, SFVec3f scale)"},
    {349, "VrmlMatrix inverse()"},
    {350, "VrmlMatrix transpose()"},
    {351, "VrmlMatrix multLeft()"},
    {352, "VrmlMatrix multRight()"},
    {353, "SFVec3f multVecMatrix(vec)"},
    {354, "SFVec3f multMatrixVec(vec)"},
};

TEST_F(Vrml, EntriesInOrderAndCategories) {
  // Each entry has two lists, yet the pump runs once per entry and not once per list.
  EXPECT_EQ(FillPasses, VRMLCount);
  const std::vector<std::string> Names = Words(AllNames);
  // Ends the test on a size mismatch, because the loop below would otherwise read past the end of
  // Names.
  ASSERT_EQ(Names.size(), size_t(VRMLCount));
  for (int I = 0; I < VRMLCount; ++I) EXPECT_EQ(VRMLTable[I].Name, Names[I]) << I;
  // One category: its caption in the table, its first and last row, both inclusive, the word its
  // nodes carry in Type, and how many nodes it has.
  struct Cat {
    const char* Caption;
    int First, Last;
    const char* Word;
    int Nodes;
  };
  // The ranges follow each other without a gap from 0 to 354, so each row is checked against
  // exactly one caption. A new row in the middle means moving Last of its category and both bounds
  // of all the categories after it.
  const Cat Cats[] = {
      {"Типы данных", 0, 55, "types", 26},   {"Формы", 56, 133, "shapes", 17},
      {"Группы", 134, 161, "grouping", 8},   {"Освещение", 162, 171, "lighting", 3},
      {"Сенсоры", 172, 218, "sensors", 10},  {"Анимация", 219, 230, "animation", 7},
      {"Мультимедиа", 231, 250, "media", 7}, {"Гео", 251, 265, "geo", 5},
      {"Поверхности", 266, 300, "nurbs", 9}, {"Окружение", 301, 329, "environ", 5},
      {"Скрипты", 330, 354, "script", 3},
  };
  int Nodes = 0;
  for (const Cat& C : Cats) {
    int InCat = 0;
    for (int I = C.First; I <= C.Last; ++I) {
      EXPECT_EQ(VRMLTable[I].Category, Cp1251(C.Caption)) << I;
      // Type has two uses: for a node it holds the category word, such as "shapes", and for a
      // member its value type, such as "SFFloat". IsVRMLNode tells them apart by searching for
      // Type in VRMLNodeTypes.
      if (IsVRMLNode(VRMLTable[I])) {
        EXPECT_EQ(VRMLTable[I].Type, C.Word) << I;
        ++InCat;
      }
    }
    // Captions alone would not show a node turned into a member, since both carry the same
    // caption; the count per category does.
    EXPECT_EQ(InCat, C.Nodes) << C.Word;
    Nodes += InCat;
    // Every category but the data types opens with a node entry; there the 30 members lead.
    EXPECT_EQ(IsVRMLNode(VRMLTable[C.First]), C.First != 0) << C.Word;
  }
  // The sum of the Nodes column: 26+17+8+3+10+7+7+5+9+5+3.
  EXPECT_EQ(Nodes, 100);
  // With rows 0 to 29 ruled out, the 26 nodes of the data types must be exactly rows 30 to 55.
  for (int I = 0; I < 30; ++I) EXPECT_FALSE(IsVRMLNode(VRMLTable[I])) << I;
}

// Checks the member lists in both directions: each node has precisely the expected lines, and each
// line names an entry that exists, so that a lookup by member name can find a row.
TEST_F(Vrml, NodeMemberListsNameEntries) {
  std::map<int, std::string> Expected;
  for (const TNodeFields& F : NodeFields) Expected[F.Index] = F.Names;
  // A repeated Index in NodeFields would overwrite the earlier row silently and leave the map
  // smaller; the size check catches that.
  EXPECT_EQ(Expected.size(), 94u);
  std::set<std::string> Known;
  // Folded to lower case because a member line may differ in case from its entry: TimeSensor lists
  // "isactive" and Viewpoint "fieldofview", while the entries are "isActive" and "fieldOfView".
  // IndexOfVRMLName ignores case in the same way.
  for (const auto& E : VRMLTable) Known.insert(Cp1251LowerCase(E.Name));
  int Lines = 0;
  for (int I = 0; I < VRMLCount; ++I) {
    const TVRML& E = VRMLTable[I];
    const std::vector<std::string> Own = LinesOf(E.Fields.get());
    Lines += int(Own.size());
    // A member has no members of its own, so its list exists but is empty, and there is nothing
    // more to compare.
    if (!IsVRMLNode(E)) {
      EXPECT_TRUE(Own.empty()) << E.Name;
      continue;
    }
    // A node that is not in Expected has to have an empty list, so leaving one out of NodeFields
    // by mistake fails here too. The count is asked first because operator[] would insert a
    // missing key. The comparison covers order and repeated lines as well as the names.
    EXPECT_EQ(Own, Words(Expected.count(I) ? Expected[I] : "")) << E.Name;
    for (const std::string& N : Own) EXPECT_TRUE(Known.count(Cp1251LowerCase(N))) << E.Name << ": " << N;
  }
  // The total over all nodes; it has to be changed together with NodeFields when a member line is
  // added or removed.
  EXPECT_EQ(Lines, 536);
  for (const char* Bare : {"SFString", "SFBool", "SFTime", "SFInt32", "SFFloat", "TIME"})
    EXPECT_EQ(VRMLTable[IndexOfVRMLName(Bare)].Fields->GetCount(), 0) << Bare;
  // "Extrusion" lists "orientation" twice; both lines stay in order.
  const std::vector<std::string> Ext = LinesOf(VRMLTable[123].Fields.get());
  EXPECT_EQ(std::count(Ext.begin(), Ext.end(), "orientation"), 2);
  // The two lines are the second and the last of the list; the name has a single row of its own,
  // 125, which serves both.
  EXPECT_EQ(Ext[1], "orientation");
  EXPECT_EQ(Ext.back(), "orientation");
}

// Counts the value types of the members and compares the call form of every row, so that a change
// in either column shows up even where no row is quoted.
TEST_F(Vrml, MemberTypesAndCallForms) {
  std::map<std::string, int> Types;
  // Nodes are skipped because their Type is a category word and not a value type.
  for (const auto& E : VRMLTable)
    if (!IsVRMLNode(E)) ++Types[E.Type];
  // The keys are case-sensitive and kept as the table spells them, so "SFVec3f" and "sfvect3f" are
  // counted apart. For events the column holds "eventin" or "eventout" instead of a data type. The
  // counts add up to 255, which with the 100 nodes gives the 355 rows.
  const std::map<std::string, int> Expected = {
      {"SFFloat", 32},   {"SFBool", 27},  {"eventout", 23}, {"MFString", 20}, {"SFInt32", 16},   {"eventin", 14},
      {"MFNode", 13},    {"SFVec3f", 12}, {"MFFloat", 12},  {"SFString", 11}, {"void", 10},      {"numeric", 9},
      {"sfvect3f", 7},   {"SFTime", 7},   {"SFVec2f", 5},   {"MFInt32", 5},   {"SFRotation", 5}, {"SFNode", 5},
      {"VrmlMatrix", 4}, {"MFVec3f", 3},  {"MFColor", 3},   {"SFColor", 3},   {"SFVect2f", 3},   {"MFVec2f", 2},
      {"numeric[3]", 1}, {"string", 1},   {"mfvect3f", 1},  {"SFImage", 1}};
  EXPECT_EQ(Types, Expected);
  EXPECT_EQ(VRMLTable[119].Type, "SFNode");  // GeoOrigin as a member; 251 is the node
  EXPECT_EQ(VRMLTable[251].Type, "geo");
  int WithSyntax = 0;
  for (int I = 0; I < VRMLCount; ++I) {
    const auto It = MethodSyntax.find(I);
    // Covers the rows without a call form too: for an index that is not in the map the text must
    // be empty, so a syntax that slipped to a neighbouring row fails twice, once at each row.
    EXPECT_EQ(VRMLTable[I].MethodSyntax, It == MethodSyntax.end() ? "" : It->second) << I;
    WithSyntax += !VRMLTable[I].MethodSyntax.empty();
  }
  // Equals the number of keys in MethodSyntax: 3+7+7+15+12+9 for the index runs from 3, 9, 20, 35,
  // 334 and 346.
  EXPECT_EQ(WithSyntax, 53);
  // A member shown with "()" is one whose entry has "(" in its call form.
  EXPECT_NE(VRMLTable[IndexOfVRMLName("getName")].MethodSyntax.find('('), std::string::npos);
  // A plain field has an empty call form, so the search for the bracket finds nothing.
  EXPECT_EQ(VRMLTable[IndexOfVRMLName("whichChoice")].MethodSyntax.find('('), std::string::npos);
}

// Quotes a few complete rows from different categories, then guards the remaining descriptions by
// totals, since quoting all their lines here would be too long.
TEST_F(Vrml, QuotedRowsAndDescriptions) {
  struct Row {
    int Index;
    const char* Category;
    const char* Name;
    const char* Type;
    // The only line of the description, in the encoding of this source; Cp1251 converts it before
    // it is compared with the table.
    const char* Line;
    const char* Syntax;
  };
  const Row Rows[] = {
      {3, "Типы данных", "setHSV", "void", "Выставляет значение цвета в режиме HSV -  Цвет, Насыщение, Значение",
       "void setHSV (float h, float s, float v)"},
      {15, "Типы данных", "length()", "numeric", "Возвращает длину", "numeric length()"},
      {67, "Формы", "size", "SFVec3f", "Задает размер (SFFloat) или несколько размеров (SFVec3f)", ""},
      {153, "Группы", "Switch", "grouping",
       "Узел Switch используется для группировки узлов, из которых действительно прорисовывается только один", ""},
      {154, "Группы", "whichChoice", "SFInt32",
       "Определяет индекс прорисовываемого объекта, Если значение равно -1, ни один объект не выводится", ""},
      {333, "Скрипты", "Browser", "script", "Интерфейс браузера", ""},
      {334, "Скрипты", "getName", "SFString", "Возвращает имя текущего браузера", "SFString getName()"},
      {346, "Скрипты", "VrmlMatrix", "script",
       "VRML объект, содержащий некоторые полезные методы для работы с матрицами",
       "new VrmlMatrix(f11, f12, f21, f22)"},
  };
  // Category and Line go through Cp1251 as they hold Cyrillic text; Name, Type and Syntax are
  // plain ASCII and are compared directly.
  for (const Row& R : Rows) {
    const TVRML& E = VRMLTable[R.Index];
    EXPECT_EQ(E.Category, Cp1251(R.Category)) << R.Index;
    EXPECT_EQ(E.Name, R.Name);
    EXPECT_EQ(E.Type, R.Type) << R.Name;
    // Comparing with a vector of one element checks the number of lines along with the text, so an
    // extra line in the table fails as well.
    EXPECT_EQ(LinesOf(E.Description.get()), std::vector<std::string>{Cp1251(R.Line)}) << R.Name;
    EXPECT_EQ(E.MethodSyntax, R.Syntax) << R.Name;
  }
  EXPECT_EQ(LinesOf(VRMLTable[333].Fields.get()),
            Words("getName getVersion getCurrentSpeed getCurrentFrameRate getWorldURL setDescription "
                  "createVrmlFromURL createVrmlFromString replaceWorld loadURL addRoute deleteRoute"));
  // A description of three lines. The first two literals form one line, as there is no comma
  // between them; the example in the middle is ASCII and needs no conversion.
  const std::vector<std::string> MFInt32Lines = {
      Cp1251("Поля данных типов содержат 32-битные целые числа. Задаваться они могут в десятичном виде и "
             "шестнадцатеричном (через 0x). Например:"),
      "mfint32_example [ 21, -234 0xFF0C1D, -0xB23 1 0x00]",
      Cp1251("Начальные значения события eventOut равны 0 и [ ].")};
  // Rows 16 and 18, "length" and "array", carry the same text, so an edit to one of them has to be
  // made in the other or the test has to change.
  EXPECT_EQ(LinesOf(VRMLTable[16].Description.get()), MFInt32Lines);
  EXPECT_EQ(LinesOf(VRMLTable[18].Description.get()), MFInt32Lines);
  // Multi counts the entries with more than one line, Longest the lines of the longest
  // description, and Tabs the lines that hold at least one tab.
  int Lines = 0, Multi = 0, Longest = 0, Tabs = 0;
  for (const auto& E : VRMLTable) {
    const int N = E.Description->GetCount();
    // Every entry has to be described, members included; the first one without a line ends the
    // test.
    ASSERT_GE(N, 1) << E.Name;
    Lines += N;
    Multi += N > 1;
    Longest = std::max(Longest, N);
    for (const std::string& L : LinesOf(E.Description.get())) Tabs += L.find('\t') != std::string::npos;
  }
  // With 51 of the 355 entries on several lines, the other 304 have one line each, which leaves
  // 1085 lines to the 51.
  EXPECT_EQ(Lines, 1389);
  EXPECT_EQ(Multi, 51);
  EXPECT_EQ(Longest, 147);
  // Ties the maximum to its row: the longest description is that of "Extrusion".
  EXPECT_EQ(VRMLTable[123].Description->GetCount(), 147);
  EXPECT_GT(Tabs, 0);  // example lines keep their tab characters
}

// Where several rows share a name apart from case, the lookup has to return the first of them.
// IndexOfVRMLName gets this by filling its map from the last row to the first, so that the lowest
// index is written last and remains.
TEST_F(Vrml, LookupIgnoresCaseAndTakesTheLowestIndex) {
  EXPECT_EQ(IndexOfVRMLName("box"), 66);
  EXPECT_EQ(IndexOfVRMLName("BOX"), 66);
  EXPECT_EQ(IndexOfVRMLName("Box"), 66);
  // Rows 28 "point" and 52 "Point" fold to the same key, so even the exact spelling of the later
  // row leads to 28.
  EXPECT_EQ(IndexOfVRMLName("point"), 28);
  EXPECT_EQ(IndexOfVRMLName("Point"), 28);
  // Brackets belong to the key and are not stripped: "length" is row 16 and "length()" row 15, two
  // separate entries.
  EXPECT_EQ(IndexOfVRMLName("length"), 16);
  EXPECT_EQ(IndexOfVRMLName("length()"), 15);
  // An unknown word gives -1, which must not be used as an index into VRMLTable.
  EXPECT_EQ(IndexOfVRMLName("nothing"), -1);
  // VrmlMatrix has an "inverse" of its own at row 349; a lookup by name alone gives the rotation's
  // at 22.
  EXPECT_EQ(IndexOfVRMLName("inverse"), 22);
  // The first match is the node "TIME" at 53, ahead of the member "time" that follows TimeSensor.
  EXPECT_EQ(IndexOfVRMLName("time"), 53);
  // The spelling matches row 250 exactly, but "textureCoordinate" at 104 comes first and wins.
  EXPECT_EQ(IndexOfVRMLName("TextureCoordinate"), 104);
  // The member at 119 hides the node of the same name at 251, so code that needs the node has to
  // use its index or check IsVRMLNode.
  EXPECT_EQ(IndexOfVRMLName("GeoOrigin"), 119);
}

// Goes through fill, free and fill again, with its own pump, and so also works when it is run
// alone. The counter is cleared before each step that is measured; the first fill only makes sure
// that there are lists to release.
TEST(VrmlLifecycle, ListsCreatedAndReleasedWithOnePassPerEntry) {
  SetReferenceMessagePump(&CountPass);
  FillVRML();
  Passes = 0;
  FreeVRML();
  // Both lists of an entry are released within a single pass, as they were created.
  EXPECT_EQ(Passes, VRMLCount);
  int Lists = 0;
  // A released list tests false, so the sum counts the lists that still exist in both columns;
  // after FreeVRML it has to be 0.
  for (const auto& E : VRMLTable) Lists += (E.Fields ? 1 : 0) + (E.Description ? 1 : 0);
  EXPECT_EQ(Lists, 0);
  EXPECT_EQ(VRMLTable[66].Name, "Box");  // the texts stay
  Passes = 0;
  // Filling after a free has to rebuild everything; it also leaves the table complete for tests
  // that run later in the same process.
  FillVRML();
  EXPECT_EQ(Passes, VRMLCount);
  Lists = 0;
  for (const auto& E : VRMLTable) Lists += (E.Fields ? 1 : 0) + (E.Description ? 1 : 0);
  // Two lists per entry, Fields and Description; a member row gets a Fields list as well, though
  // it stays empty.
  EXPECT_EQ(Lists, 2 * VRMLCount);
  // Takes the counting pump out again, so that later fills in the same process do not go on
  // counting.
  SetReferenceMessagePump(nullptr);
}

}  // namespace
