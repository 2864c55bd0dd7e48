// Check aid: GNUstep's headers ask for the blocks header of the libobjc2 runtime, which Debian's
// GNUstep (built on GCC's runtime) does not install; the blocks runtime package has the same.
#include <Block.h>
