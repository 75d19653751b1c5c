#include "entry.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // Workers are never joined; leaving without static destructors lets one still winding down end with us.
    std::quick_exit(vellumo_main(argc, argv));
}
