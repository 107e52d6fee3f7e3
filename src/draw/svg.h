// The picture of a net as an SVG file: the cross of the six faces, each
// facelet a <rect> that says what it is for a reader of the file as well as
// for the eye:
//   data-face="Z+" data-row="0" data-col="2"   where it is (rows from the top)
//   data-location="8"                          the location of its place (0: a centre)
//   data-colour="Z+"                           the side whose colour it shows ("none": no cell)
//   data-piece="8"                             the home location of its cell (0: a centre or none)
// and its fill, the colour itself. Nothing in the file depends on the time
// or the place it is made, so the same net gives the same bytes.
#pragma once

#include <string>
#include <vector>

#include "draw/net.h"

namespace zq::draw {

struct Picture {
  std::vector<std::string> title;   // lines above the net, the first one larger
  std::vector<std::string> legend;  // lines below the colour key
  bool numbers = false;             // each facelet shows its location's number (the map)
  int reference = 0;                // a location marked as the reference that never moves; 0 none
};

// The colour of side 0..5 and its name: the usual six, opposite sides
// white and yellow, red and orange, blue and green.
const char* ColourName(int side);
const char* ColourFill(int side);

// Where each face sits, seen by a person holding the cube as the net shows it.
const char* FaceView(int side);

std::string NetSvg(const Net& net, const Picture& picture);

}  // namespace zq::draw
