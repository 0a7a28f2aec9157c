// The VRML97 highlighter and its word table.
#include "highlight/KlvHighlighterVrml97.h"

#include "highlight/KlvHighlighterEcmaWords.h"

using namespace klv::highlight;

// Splits VRML97 and X3D text into tokens, one line at a time. NextToken first looks at FRange:
// inside a comment, header or document type left open by an earlier line it resumes that
// construct, otherwise Dispatch picks a rule by the class of the current byte. Rules that open
// such a construct set FRange, and whichever rule meets the end puts it back to vrsNormal, so
// lines must be scanned in order with the range carried along. Words get their kind from one
// shared table, and FKindAttri turns the kind into an attribute.
KLV_CLASS_IMPL(TKlvVrml97Klv)

namespace {

// One row of the word table: each word in Words is entered with the token kind in Kind. A vector
// lets rows differ in length, from a single word to well over a hundred.
struct TWordGroup {
  int32_t Kind;
  std::vector<const char*> Words;
};

// VRML's own words with their kinds; a word belongs to exactly one kind. The script
// language's words (KlvHighlighterEcmaWords.h) are added around them: its reserved words
// first, its object model and event names after VRML's own, so that a name VRML gives a
// kind of its own ("Anchor", "color", "Text" ...) keeps that kind.
const TWordGroup WordGroups[] = {
    // Besides the script language's reserved words.
    {vrtkKeyword, {"DOCTYPE", "head", "meta", "PUBLIC", "xml"}},
    // Besides the names of the script language's object model.
    {vrtkNonReservedKey, {"content", "version"}},
    {vrtkVrmlAppearance,
     {
         "Appearance",
         "ImageTexture",
         "Material",
         "NurbsTextureSurface",
         "PixelTexture",
         "TextureBackground",
         "TextureCoordinate",
         "TextureCoordinateGenerator",
         "TextureTransform",
     }},
    {vrtkVrmlAttribute,
     {
         "addChildren",
         "ambientIntensity",
         "appearance",
         "attenuation",
         "autoOffset",
         "avatarSize",
         "axisOfRotation",
         "backUrl",
         "bboxCenter",
         "bboxSize",
         "beamWidth",
         "beginCap",
         "bindTime",
         "bottom",
         "bottomRadius",
         "bottomUrl",
         "ccw",
         "center",
         "children",
         "choice",
         "collide",
         "collideTime",
         "color",
         "colorIndex",
         "colorPerVertex",
         "ColorRGBA",
         "convex",
         "coord",
         "coordIndex",
         "creaseAngle",
         "crossSection",
         "cutOffAngle",
         "cycleInterval",
         "cycleTime",
         "description",
         "diffuseColor",
         "direction",
         "directOutput",
         "diskAngle",
         "duration_changed",
         "emissiveColor",
         "enabled",
         "endCap",
         "enterTime",
         "eventName",
         "eventType",
         "exitTime",
         "family",
         "fieldName",
         "fieldOfView",
         "fieldType",
         "FillProperties",
         "fogType",
         "fontStyle",
         "fraction_changed",
         "frontUrl",
         "GeoCoordinate",
         "GeoElevationGrid",
         "GeoLocation",
         "GeoLOD",
         "GeoMetadata",
         "geometry",
         "GeoOrigin",
         "groundAngle",
         "groundColor",
         "headlight",
         "height",
         "hitNormal_changed",
         "hitPoint_changed",
         "hitTexCoord_changed",
         "horizontal",
         "image",
         "info",
         "intensity",
         "isActive",
         "isBound",
         "isOver",
         "jump",
         "justify",
         "key",
         "keyValue",
         "language",
         "leftToRight",
         "leftUrl",
         "length",
         "level",
         "LineProperties",
         "location",
         "loop",
         "material",
         "maxAngle",
         "maxBack",
         "maxExtent",
         "maxFront",
         "maxPosition",
         "minAngle",
         "minBack",
         "minFront",
         "minPosition",
         "MultiTexture",
         "MultiTextureCoordinate",
         "mustEvaluate",
         "normal",
         "normalIndex",
         "normalPerVertex",
         "offset",
         "on",
         "orientation",
         "orientation_changed",
         "parameter",
         "pitch",
         "point",
         "position",
         "position_changed",
         "priority",
         "proxy",
         "radius",
         "range",
         "removeChildren",
         "repeatS",
         "repeatT",
         "rightUrl",
         "rotation",
         "rotation_changed",
         "scale",
         "scaleOrientation",
         "set_bind",
         "set_colorIndex",
         "set_coordIndex",
         "set_crossSection",
         "set_fraction",
         "set_height",
         "set_normalIndex",
         "set_orientation",
         "set_scale",
         "set_spine",
         "set_texCoordIndex",
         "shininess",
         "side",
         "size",
         "skyAngle",
         "skyColor",
         "solid",
         "source",
         "spacing",
         "spatialize",
         "specularColor",
         "speed",
         "spine",
         "startTime",
         "stopTime",
         "string",
         "style",
         "texCoord",
         "texCoordIndex",
         "texture",
         "textureTransform",
         "time",
         "top",
         "topToBottom",
         "topUrl",
         "touchTime",
         "trackPoint_changed",
         "translation",
         "translation_changed",
         "transparency",
         "type",
         "url",
         "value_changed",
         "vector",
         "visibilityLimit",
         "visibilityRange",
         "whichChoice",
         "xDimension",
         "xSpacing",
         "zDimension",
         "zSpacing",
     }},
    {vrtkVrmlDefinition,
     {
         "MFColor", "MFFloat",    "MFInt32",  "MFNode",  "MFRotation", "MFString", "MFTime",
         "MFVec2f", "MFVec3f",    "SFBool",   "SFColor", "SFFloat",    "SFImage",  "SFInt32",
         "SFNode",  "SFRotation", "SFString", "SFTime",  "SFVec2f",    "SFVec3f",
     }},
    {vrtkVrmlEvent,
     {
         "eventIn",
         "eventOut",
         "exposedField",
         "field",
     }},
    {vrtkVrmlGrouping,
     {
         "Anchor",
         "Billboard",
         "Collision",
         "ESPDUTransform",
         "Group",
         "Inline",
         "LOD",
         "NurbsGroup",
         "ReceiverPdu",
         "SignalPdu",
         "StaticGroup",
         "Switch",
         "Transform",
         "Transform2D",
         "TransmitterPdu",
     }},
    {vrtkVrmlInterpolator,
     {
         "ColorInterpolator",
         "CoordinateInterpolator",
         "CoordinateInterpolator2D",
         "GeoPositionInterpolator",
         "NormalInterpolator",
         "NurbsPositionInterpolator",
         "OrientationInterpolator",
         "PositionInterpolator",
         "PositionInterpolator2D",
         "ScalarInterpolator",
     }},
    {vrtkVrmlLight,
     {
         "DirectionalLight",
         "PointLight",
         "SpotLight",
     }},
    {vrtkVrmlNode,
     {
         "Background",
         "Color",
         "Coordinate",
         "CoordinateDeformer",
         "Fog",
         "FontStyle",
         "Joint",
         "NavigationInfo",
         "Normal",
         "Script",
         "Site",
         "Sound",
     }},
    {vrtkVrmlParameter,
     {
         "ALL",
         "AUTO",
         "BINDINGS",
         "BOLD",
         "BOTTOM",
         "CENTER",
         "CLAMP",
         "CLOCKWISE",
         "CONVEX",
         "COUNTERCLOCKWISE",
         "CULLING",
         "DEFAULT",
         "DEFAULTS",
         "Displacer",
         "ENUMS",
         "FACE",
         "FALSE",
         "FAMILY",
         "FILE",
         "FORMAT",
         "ITALIC",
         "JUSTIFICATION",
         "LEFT",
         "NONE",
         "NULL",
         "OFF",
         "ON",
         "OVERALL",
         "PARTS",
         "PER_FACE",
         "PER_FACE_INDEXED",
         "PER_PART",
         "PER_PART_INDEXED",
         "PER_VERTEX",
         "PER_VERTEX_INDEXED",
         "REPEAT",
         "RIGHT",
         "SHAPE",
         "SIDES",
         "SOLID",
         "STYLE",
         "TRUE",
         "TYPE",
         "UNKNOWN_FACE_TYPE",
         "UNKNOWN_ORDERING",
         "UNKNOWN_SHAPE_TYPE",
         "WRAP",
     }},
    {vrtkVrmlProto,
     {
         "DEF",
         "EXTERNPROTO",
         "IS",
         "PROTO",
         "ROUTE",
         "Scene",
         "TO",
         "USE",
         "VRML",
         "X3D",
         "X3DAppearanceChildNode",
         "X3DAppearanceNode",
         "X3DBackgroundNode",
         "X3DBindableNode",
         "X3DBoundedObject",
         "X3DChildNode",
         "X3DColorNode",
         "X3DComposedGeometryNode",
         "X3DCoordinateNode",
         "X3DDragSensorNode",
         "X3DEnvironmentalSensorNode",
         "X3DFontStyleNode",
         "X3DGeometry2DNode",
         "X3DGeometry3DNode",
         "X3DGeometryNode",
         "X3DGeometryPropertyNode",
         "X3DGroupingNode",
         "X3DInterpolatorNode",
         "X3DKeyDeviceSensorNode",
         "X3DLightNode",
         "X3DMaterialNode",
         "X3DNetworkSensorNode",
         "X3DNode",
         "X3DNormalNode",
         "X3DParametricGeometryNode",
         "X3DPointingDeviceSensorNode",
         "X3DPrototypeInstance",
         "X3DScriptNode",
         "X3DSensorNode",
         "X3DSequencerNode",
         "X3DShapeNode",
         "X3DSoundNode",
         "X3DSoundSourceNode",
         "X3DTexture2DNode",
         "X3DTextureCoordinateNode",
         "X3DTextureNode",
         "X3DTextureTransform2DNode",
         "X3DTextureTransformNode",
         "X3DTimeDependentNode",
         "X3DTouchSensorNode",
         "X3DTriggerNode",
         "X3DUrlObject",
     }},
    {vrtkVrmlSensor,
     {
         "BooleanFilter",
         "BooleanSequencer",
         "BooleanToggle",
         "BooleanTrigger",
         "CylinderSensor",
         "GeoTouchSensor",
         "IntegerTrigger",
         "KeySensor",
         "LoadSensor",
         "PlaneSensor",
         "ProximitySensor",
         "SphereSensor",
         "StringSensor",
         "TimeSensor",
         "TouchSensor",
         "VisibilitySensor",
     }},
    {vrtkVrmlShape,
     {
         "Arc2D",
         "ArcClose2D",
         "Box",
         "Circle2D",
         "Cone",
         "Contour2D",
         "ContourPolyline2D",
         "Cylinder",
         "Disk2D",
         "ElevationGrid",
         "Humanoid",
         "NurbsCurve",
         "NurbsCurve2D",
         "NurbsSurface",
         "PointSet",
         "Polyline2D",
         "Polypoint2D",
         "Rectangle2D",
         "Segment",
         "Shape",
         "Shape2D",
         "Sphere",
         "Text",
         "TriangleFanSet",
         "TriangleSet",
         "TriangleSet2D",
         "TriangleStripSet",
         "TrimmedSurface",
     }},
    {vrtkVrmlShapeHint,
     {
         "Extrusion",
         "IndexedFaceSet",
         "IndexedLineSet",
     }},
    {vrtkVrmlTimeDependent,
     {
         "AudioClip",
         "IntegerSequencer",
         "MovieTexture",
         "TimeTrigger",
     }},
    {vrtkVrmlViewpoint,
     {
         "GeoViewpoint",
         "Viewpoint",
     }},
    {vrtkVrmlWorldInfo,
     {
         "WorldInfo",
     }},
};

// Starts at bcOwn to stay clear of the shared classes for the end of text, blanks and line breaks.
// Bytes that can begin a multi-byte operator (ccOperator) are kept apart from those that are
// always a token by themselves (ccSymbol).
enum TCharClass : uint8_t {
  ccWord = bcOwn,
  ccDigit,
  ccHash,
  ccSlash,
  ccBang,
  ccQuestion,
  ccQuote,
  ccSymbol,
  ccOperator,
  ccUnknown
};

// The members depend on each other in declaration order: Ident is derived from Value and Class
// from Ident, and the constructor body then needs Value complete to compute the word keys.
// Reordering them would read a table before it is filled.
struct TTables {
  TByteTable Value = IdentHashTable();
  TByteFlags Ident = IdentFlags(Value);
  // A digit can also continue a word, yet a token that starts with one must be a number, so the
  // digit row stands ahead of the word row. The < of a tag is a plain symbol here, which is why
  // the rules for headers, comments and document types start at the ? or ! after it.
  TByteClasses Class = ByteClasses({{Digits(), ccDigit},
                                    {Ident, ccWord},
                                    {"#", ccHash},
                                    {"/", ccSlash},
                                    {"!", ccBang},
                                    {"?", ccQuestion},
                                    {"\"'", ccQuote},
                                    {"(),:;<=>[]{}~", ccSymbol},
                                    {"&|+-*%.", ccOperator}},
                                   ccUnknown);
  // Matching is exact because case carries meaning in this word list: "Color" is a node while
  // "color" is an attribute, and "TYPE" is a parameter value while "type" is an attribute.
  TKeywordTable Words{355, TKeywordTable::kcExact};

  TTables() {
    for (const char* W : EcmaReservedWords) Words.Add(W, KeyOf(Value, W), vrtkKeyword);
    for (const TWordGroup& G : WordGroups)
      for (const char* W : G.Words) Words.Add(W, KeyOf(Value, W), G.Kind);
    for (const char* W : EcmaObjectModelNames) Words.Add(W, KeyOf(Value, W), vrtkNonReservedKey);
    for (const char* W : EcmaEventNames) Words.Add(W, KeyOf(Value, W), vrtkEvent);
  }
};

// The first caller builds the tables and later callers, whatever their instance, share the same
// constant object.
const TTables& Tables() {
  static const TTables T;
  return T;
}
// Builds the tables at start-up. Objects at this level are initialised in the order they are
// written, so this line must stay below WordGroups, whose vectors the TTables constructor walks
// through.
const TTables& InitTables = Tables();

// The comma expression exists for its side effect: the class is registered while the program
// starts, and the constant merely receives true.
const bool Registered = (RegisterHighlighterClass(TKlvVrml97Klv::StaticClass()), true);

}  // namespace

TKlvVrml97Klv::TKlvVrml97Klv(TComponent* AOwner) : TKlvScanHighlighter(AOwner, vrtkLineEnd) {
  struct TDef {
    const char* Name;
    TFontStyles Style;
    TColor Fore, Back;
  };
  // The position of a row is its meaning, since the code below refers to rows by number: 0 to 8
  // are the general attributes and 9 to 26 the VRML and X3D categories. A new row changes the
  // count here and in the loop, and one inserted in the middle shifts the indexes used for
  // FKindAttri.
  const TDef Defs[27] = {
      {"Comment", {fsItalic}, clNavy, clGray},
      {"Identifier", {}, clNavy, clWhite},
      {"Reserved Word", {fsBold}, clRed, clWhite},
      {"Non-reserved Keyword", {fsItalic}, clBlack, clWhite},
      {"Event", {fsItalic}, clNavy, clWhite},
      {"Number", {fsItalic}, clNavy, clWhite},
      {"Space", {fsItalic}, clNavy, clWhite},
      {"String", {fsItalic}, clNavy, clWhite},
      {"Symbol", {fsItalic}, clNavy, clWhite},
      {"Vrml_Appearance", {fsItalic}, clNavy, clWhite},
      {"Vrml_Attribute", {fsItalic}, clNavy, clGray},
      {"Vrml_Definition", {fsItalic}, clNavy, clRed},
      {"Vrml_Event", {fsBold}, clRed, clWhite},
      {"Vrml_Grouping", {fsBold}, clNavy, clWhite},
      {"Vrml_Interpolator", {fsItalic}, clLime, clWhite},
      {"Vrml_Light", {fsItalic}, clTeal, clWhite},
      {"Vrml_Node", {fsBold, fsItalic}, clGreen, clWhite},
      {"Vrml_Parameter", {fsBold}, clSkyBlue, clWhite},
      {"Vrml_Proto", {fsBold}, clRed, clWhite},
      {"Vrml_Sensor", {fsBold}, clOlive, clWhite},
      {"Vrml_Shape", {fsBold}, clPurple, clWhite},
      {"Vrml_Shape_Hint", {fsItalic}, clPurple, clWhite},
      {"Vrml_Time_dependent", {fsItalic}, clOlive, clWhite},
      {"Vrml_Viewpoint", {fsItalic}, clGreen, clWhite},
      {"Vrml_WorldInfo", {fsItalic}, clMaroon, clWhite},
      {"X3DDocType", {fsItalic}, clMaroon, clWhite},
      {"X3DHeader", {fsItalic}, clMaroon, clWhite},
  };
  for (size_t i = 0; i < 27; ++i) {
    FAttri[i] = NewAttri(Defs[i].Name, Defs[i].Style, Defs[i].Fore, Defs[i].Back);
    AddAttribute(FAttri[i]);
  }
  AddAttributes({});
  // Kinds 0..8 and 9, 10 in their own order, then one attribute per VRML category.
  FKindAttri = {FAttri[0], FAttri[1], FAttri[2], nullptr,   FAttri[5], FAttri[6],
                FAttri[7], FAttri[8], nullptr,   FAttri[3], FAttri[4]};
  // The categories run in the same order in the kind enumeration and in the rows from 9 on, so a
  // fixed offset links them: vrtkVrmlAppearance gives 0 + 9, the row "Vrml_Appearance", and the
  // last kind, vrtkX3DHeader, must land on row 26.
  for (int32_t Kind = vrtkVrmlAppearance; Kind <= vrtkX3DHeader; ++Kind)
    FKindAttri[static_cast<size_t>(Kind)] = FAttri[static_cast<size_t>(Kind - vrtkVrmlAppearance + 9)];
  SetDefaultFilter("Vrml97/X3D World (*.wrl;*.wrml;*.vrl;*.vrml;*.x3d)|*.wrl;*.wrml;*.vrl;*.vrml;*.x3d");
  // NextToken branches on FRange, so a new instance has to begin outside every multi-line
  // construct.
  FRange = vrsNormal;
}

// Classifies a word on its own with the table the scanner uses, without touching the scan
// position. The length is passed along because a string_view need not end in a zero byte. A word
// that is not in the table gives vrtkIdentifier.
int32_t TKlvVrml97Klv::WordKind(std::string_view Word) {
  return Tables().Words.Find(KeyOf(Tables().Value, Word), Word.data(), static_cast<int32_t>(Word.size()),
                             vrtkIdentifier, vrtkIdentifier);
}

// PickDefaultAttribute selects from this list by Index, so the order comment, identifier, keyword,
// string, space, symbol must be kept.
TKlvHighlighterAttributes* TKlvVrml97Klv::GetDefaultAttribute(int32_t Index) const {
  return PickDefaultAttribute(Index, {GetCommentAttri(), GetIdentifierAttri(), GetEcmaScriptKeyAttri(),
                                      GetStringAttri(), GetSpaceAttri(), GetSymbolAttri()});
}

TKlvCharSet TKlvVrml97Klv::GetIdentifierChars() const { return WordChars(true); }

// The sample also shows how strings and comments meet line ends. The quote before javascript:
// opens a string that stops with its line, so the script below is coloured as ordinary words,
// operators and // comments, and the lone closing quote is a string of its own. The apostrophe in
// "We'll" opens nothing because it lies inside a # comment.
std::string TKlvVrml97Klv::GetSampleSource() const {
  return "#VRML V2.0 utf8\r\n"
         "Transform {\r\n"
         "  children [\r\n"
         "    NavigationInfo { headlight FALSE } # We'll add our own light\r\n"
         "\r\n"
         "    DirectionalLight {        # First child\r\n"
         "        direction 0 0 -1      # Light illuminating the scene\r\n"
         "    }\r\n"
         "\r\n"
         "    Transform {               # Second child - a red sphere\r\n"
         "      translation 3 0 1\r\n"
         "      children [\r\n"
         "        Shape {\r\n"
         "          geometry Sphere { radius 2.3 }\r\n"
         "          appearance Appearance {\r\n"
         "            material Material { diffuseColor 1 0 0 }   # Red\r\n"
         "          }\r\n"
         "        }\r\n"
         "      ]\r\n"
         "    }\r\n"
         "\r\n"
         "    Transform {               # Third child - a blue box\r\n"
         "      translation -2.4 .2 1\r\n"
         "      rotation     0 1 1  .9\r\n"
         "      children [\r\n"
         "        Shape {\r\n"
         "          geometry Box {}\r\n"
         "          appearance Appearance {\r\n"
         "            material Material { diffuseColor 0 0 1 }  # Blue\r\n"
         "          }\r\n"
         "        }\r\n"
         "      ]\r\n"
         "    }\r\n"
         "  ] # end of children for world\r\n"
         "}\r\n"
         "DEF Example_2 Script {\r\n"
         "    field   SFNode myself USE Example_2\r\n"
         "    field   SFBool on FALSE\r\n"
         "    eventIn SFBool clicked\r\n"
         "    url \"javascript:\r\n"
         "\r\n"
         "    // Switch the light when clicked\r\n"
         "    function clicked(value, ts) {\r\n"
         "      if (value) {\r\n"
         "        on = !on;\r\n"
         "        myself.on = on;\r\n"
         "      }\r\n"
         "    }\r\n"
         "\r\n"
         "    function initialize() {\r\n"
         "      var world = Browser.createVRMLFromURL(\r\n"
         "        'world.wrl', myself, 'loaded');\r\n"
         "      on = false;\r\n"
         "    }\r\n"
         "    \"\r\n"
         "}";
}

// The token is the stretch from FTokenPos to FRun, so the start is recorded before any rule moves
// FRun. The multi-line states are tested ahead of the byte class because inside them a quote, a #
// or a word has no meaning of its own.
void TKlvVrml97Klv::NextToken() {
  FTokenPos = FRun;
  switch (FRange) {
    case vrsComment: CommentContinuation(); break;
    case vrsX3DHeader:
      // A header left open stops in front of the line ending, and a line within it may be empty.
      // HeaderBody would return without moving in both cases, so the break is consumed here and
      // FRange stays as it is for the next line.
      if (IsBreakOrEnd(Cur())) {
        BreakProc(vrtkSpace);
        return;
      }
      FTokenKind = vrtkX3DHeader;
      HeaderBody();
      break;
    case vrsX3DDocType: DocTypeRule(); break;
    default: Dispatch(); break;
  }
}

void TKlvVrml97Klv::Dispatch() {
  switch (Tables().Class[Cur()]) {
    case bcNul: NulProc(vrtkSpace); break;
    case bcBlank: SpaceProc(vrtkSpace, false); break;
    case bcLF: LFProc(vrtkSpace); break;
    case bcCR: CRProc(vrtkSpace); break;
    case ccWord: KeywordProc(Tables().Ident, Tables().Value, Tables().Words, vrtkIdentifier); break;
    case ccDigit: HexNumberProc(vrtkNumber); break;
    // A # comment ends with its line, so FRange is left alone. The opening line "#VRML V2.0 utf8"
    // is coloured by this rule as well.
    case ccHash:
      FTokenKind = vrtkComment;
      ToLineEnd();
      break;
    case ccSlash: SlashProc(); break;
    case ccBang: BangProc(); break;
    case ccQuestion:
      // Steps over the opening ? first, because HeaderBody would otherwise take it for the closing
      // one and end the header after a single byte.
      ++FRun;
      // Must be set before HeaderBody runs, which puts it back to vrsNormal when the header closes
      // on the same line. For <?xml version="1.0"?> the tokens are <, then ?xml version="1.0"? as
      // the header, then >.
      FRange = vrsX3DHeader;
      FTokenKind = vrtkX3DHeader;
      HeaderBody();
      break;
    case ccQuote: StringProc(); break;
    case ccOperator: SymbolProc(); break;
    // These never combine, so == and <= each come out as two symbols of one byte.
    case ccSymbol:
      FTokenKind = vrtkSymbol;
      ++FRun;
      break;
    default: MultiByteProc(vrtkUnknown); break;
  }
}

// Reads a string up to the same quote character that opened it, so "it's" stays whole. FRange is
// not touched: a string without a closing quote ends in front of the line ending, and the next
// line starts afresh.
void TKlvVrml97Klv::StringProc() {
  FTokenKind = vrtkString;
  const uint8_t Quote = Cur();
  // With three equal quotes in a row the first three bytes all belong to the opening, so """a" is
  // one token of five bytes. An empty string "" does not match and closes normally after two
  // bytes.
  if (At(FRun + 1) == Quote && At(FRun + 2) == Quote) FRun += 2;
  ++FRun;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    // FRun has already moved past C, so FRun - 2 is the byte before the quote. In "a\"b" the quote
    // at offset 3 follows the backslash at offset 2 and is passed over, and the string closes at
    // offset 5.
    if (C == Quote && At(FRun - 2) != '\\') return;
  }
}

// CStyleSlashProc reads the token and reports what it found. Only a block comment affects FRange:
// one still open at the line end hands over to CommentContinuation on the next line, while a //
// comment or a plain slash changes nothing.
void TKlvVrml97Klv::SlashProc() {
  const TSlashToken T = CStyleSlashProc(vrtkComment, vrtkSymbol);
  if (T == slBlockOpen) FRange = vrsComment;
  if (T == slBlockClosed) FRange = vrsNormal;
}

void TKlvVrml97Klv::BangProc() {
  // Eight bytes are needed, the ! and the seven letters, so the length test keeps the view inside
  // the line. The comparison is exact: in "!doctype" the ! is only a symbol and a word follows.
  if (FLen - FRun > 7 && std::string_view(reinterpret_cast<const char*>(FLine) + FRun + 1, 7) == "DOCTYPE") {
    // The state goes first because DocTypeRule clears it when the > is on this line. FRun still
    // points at the !, which DocTypeRule steps over itself.
    FRange = vrsX3DDocType;
    DocTypeRule();
    return;
  }
  if (At(FRun + 1) == '-' && At(FRun + 2) == '-') {
    FTokenKind = vrtkComment;
    FRange = vrsComment;
    FRun += 3;
    // The byte right after "!--" never starts the closing "--" (a line ending there
    // leaves nothing to step over).
    if (FRun < FLen && !IsBreakOrEnd(Cur())) ++FRun;
    // If no closing -- is found, FRange stays vrsComment and the next line continues the comment.
    // In <!-- x --> the comment token is !-- x --, and the > after it is a separate symbol.
    if (SkipPast('-', '-')) FRange = vrsNormal;
    return;
  }
  // Any other ! stands alone: !on gives a symbol and a word, and != gives two symbols.
  FTokenKind = vrtkSymbol;
  ++FRun;
}

void TKlvVrml97Klv::DocTypeRule() {
  // A line ending inside the rule is reported as space, and nothing here resets FRange, so the
  // rule goes on with the following line.
  if (IsBreakOrEnd(Cur())) {
    BreakProc(vrtkSpace);
    return;
  }
  FTokenKind = vrtkX3DDocType;
  ++FRun;
  while (!IsBreakOrEnd(Cur()) && Cur() != '>') ++FRun;
  // The > is left unread for Dispatch, which returns it as a symbol. In "!DOCTYPE X3D>" this token
  // is therefore the twelve bytes before the >. If the loop stopped at a line ending instead, the
  // state is kept.
  if (Cur() == '>') FRange = vrsNormal;
}

// Moves FRun and FRange only, so callers set FTokenKind themselves. The first ? closes the header
// and is part of the token, whatever byte follows it; without one, the token ends at the line
// ending and the state remains.
void TKlvVrml97Klv::HeaderBody() {
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    if (C == '?') {
      FRange = vrsNormal;
      return;
    }
  }
}

void TKlvVrml97Klv::CommentContinuation() {
  if (IsBreakOrEnd(Cur())) {
    BreakProc(vrtkSpace);
    return;
  }
  FTokenKind = vrtkComment;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    if ((C == '*' && Cur() == '/') || (C == '-' && Cur() == '-')) {
      ++FRun;
      FRange = vrsNormal;
      return;
    }
  }
}

// Offers OperatorProc the longer operators that may start with the current byte; when none of them
// fits, the byte is a symbol by itself. Thus += is one token, whereas .2 gives the symbol . and
// the number 2.
void TKlvVrml97Klv::SymbolProc() {
  switch (Cur()) {
    case '&': OperatorProc(vrtkSymbol, {"&&", "&="}); break;
    case '|': OperatorProc(vrtkSymbol, {"||", "|="}); break;
    case '+': OperatorProc(vrtkSymbol, {"++", "+="}); break;
    case '-': OperatorProc(vrtkSymbol, {"--", "-=", "->"}); break;
    case '*': OperatorProc(vrtkSymbol, {"*="}); break;
    case '%': OperatorProc(vrtkSymbol, {"%="}); break;
    case '.': OperatorProc(vrtkSymbol, {"..."}); break;
    // Every byte now in the ccOperator row has its own case above; a byte added to that row
    // without one becomes a single-byte symbol here.
    default: OperatorProc(vrtkSymbol, {}); break;
  }
}
