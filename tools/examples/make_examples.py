#!/usr/bin/env python3
"""Writes the sample door directory examples/: drop files, MERVANO.CNF, the menu
pages (ANSI and plain) and the listing files, all from the tables below.

Run from anywhere: python3 tools/examples/make_examples.py [output-dir]
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "examples"))

CRLF = "\r\n"
ESC = "\x1b"
CTRL_Z = b"\x1a"

# ---------------------------------------------------------------------------
# The directory: menu pages, and per listing its key, the name on the menu
# and its lines as (marker, text). The first line of every listing is its
# name in yellow, upper-cased from the menu name.

PAGES = [
    ("FOOD & DRINK", 1),  # (category title, ANSI colour of the category bar)
    ("SHOPS & TRADES", 4),
    ("HEALTH & SERVICES", 2),
]

# Listing number n is the n-th entry; twelve entries to a page.
LISTINGS = [
    # ---- page 1: food & drink
    ("ANCHORDINER", "Anchor Diner", [
        ("C", "Family Restaurant - Breakfast, Lunch & Supper"),
        ("W", "4 Wharf Road, Mervano              Phone 555-0142"),
        ("W", "Open 6am to 9pm daily, Sundays 7am to 2pm"),
        ("*", ""),
        ("G", "BREAKFAST - served all day"),
        (" ", "  Two eggs any style, home fries & toast ........ 2.95"),
        (" ", "  Buttermilk pancakes, short stack .............. 2.25"),
        (" ", "  Blueberry pancakes, full stack ................ 3.45"),
        (" ", "  Corned beef hash & two eggs ................... 3.95"),
        (" ", "  Western omelette with toast ................... 3.75"),
        (" ", "  Coffee, bottomless cup ........................ 0.60"),
        ("*", ""),
        ("G", "LUNCH - from 11 o'clock"),
        (" ", "  Fried clam roll with cole slaw ................ 5.95"),
        (" ", "  Lobster roll, in season ....................... 8.50"),
        # The viewer pauses here, after sixteen lines.
        ("Y", "ANCHOR DINER - menu continued"),
        (" ", "  Fish chowder, cup 1.75 / bowl ................. 2.95"),
        (" ", "  Grilled cheese & tomato soup .................. 3.25"),
        (" ", "  Hamburger platter with fries .................. 3.95"),
        ("*", ""),
        ("G", "SUPPER - from 4 o'clock"),
        (" ", "  Baked haddock, two sides ...................... 7.95"),
        (" ", "  Yankee pot roast, mashed potato & gravy ....... 7.50"),
        (" ", "  Fisherman's platter for two .................. 15.95"),
        (" ", "  Homemade pie of the day, a la mode ............ 1.95"),
        ("*", ""),
        ("P", "Tuesday nights: children eat free with every adult supper"),
    ]),
    ("BAYSIDEGROCER", "Bayside Grocer", [
        ("C", "Groceries, Produce & Provisions"),
        ("W", "31 Front Street, Mervano           Phone 555-0117"),
        ("W", "Open 7am to 8pm, Monday through Saturday"),
        ("*", ""),
        ("G", "This week: native sweet corn, a dozen ears for 2.49"),
        ("G", "           local strawberries, 1.89 the quart"),
        (" ", "Free delivery in town on orders over 25.00"),
    ]),
    ("BLUEGULLCAFE", "Blue Gull Cafe", [
        ("C", "Coffee House & Light Lunches"),
        ("W", "Ferry Landing, upstairs from the ticket office"),
        ("W", "Phone 555-0163"),
        ("*", ""),
        (" ", "Espresso, cappuccino and our own harbour roast"),
        (" ", "Soups, quiche and sandwiches from 11 o'clock"),
        ("P", "Live folk music Friday evenings at eight - no cover"),
    ]),
    ("CORSOPIZZA", "Corso Pizzeria", [
        ("C", "Pizza, Calzones & Subs - Eat In or Take Out"),
        ("W", "212 Granite Street, Mervano        Phone 555-0178"),
        ("W", "Open 11am to 11pm, Fridays and Saturdays until 1am"),
        ("*", ""),
        (" ", "Large cheese pizza 6.50, each extra topping .85"),
        (" ", "Steak & cheese sub 3.95      Meatball sub 3.50"),
        ("G", "Mention the Mervano Registry for a free two-litre"),
        ("G", "soda with any large pizza"),
    ]),
    ("DELVECCHIODELI", "Del Vecchio's Deli", [
        ("C", "Italian Delicatessen, Imported Foods & Catering"),
        ("W", "9 Church Street, Mervano           Phone 555-0125"),
        ("W", "Open 8am to 6pm, closed Sundays"),
        ("*", ""),
        (" ", "Fresh mozzarella made every morning"),
        (" ", "Party platters for 10 to 100 - order two days ahead"),
    ]),
    ("FERRYFISH", "Ferry Landing Fish Market", [
        ("C", "Fresh Fish, Shellfish & Live Lobsters"),
        ("W", "At the town pier, Ferry Landing    Phone 555-0191"),
        ("W", "Open 6am to 6pm daily, April through December"),
        ("*", ""),
        (" ", "Off our own boats: haddock, cod, hake and pollock"),
        (" ", "Steamers, mussels and oysters by the pound"),
        ("G", "Lobsters cooked free while you wait"),
    ]),
    ("GRANITEBREW", "Granite Street Brewing Co.", [
        ("C", "Brewpub & Restaurant"),
        ("W", "140 Granite Street, Mervano        Phone 555-0156"),
        ("W", "Kitchen open noon to 10pm, taproom until midnight"),
        ("*", ""),
        (" ", "Six house ales on tap, brewed on the premises"),
        (" ", "Brewery tours Saturdays at 2pm"),
        ("P", "Growlers filled to go - bring your own or buy one here"),
    ]),
    ("HILLTOPMEATS", "Hilltop Meats", [
        ("C", "Butcher Shop - Fresh Cut Meats & Poultry"),
        ("W", "67 Hill Road, Mervano              Phone 555-0133"),
        ("W", "Open 8am to 6pm, Tuesday through Saturday"),
        ("*", ""),
        (" ", "Our own smoked bacon and country sausage"),
        (" ", "Freezer orders cut and wrapped the way you like"),
        ("G", "Saturday cookout with Harbor Light Bakery, 11 to 2"),
    ]),
    ("LEMONTREETEA", "Lemon Tree Tea Room", [
        ("C", "Afternoon Teas, Scones & Pastries"),
        ("W", "4 Beacon Street, Mervano           Phone 555-0148"),
        ("W", "Open 11am to 5pm, Wednesday through Sunday"),
        ("*", ""),
        (" ", "Cream tea: two scones, jam and clotted cream 3.25"),
        (" ", "Forty loose teas, sold by the ounce to take home"),
    ]),
    ("MARISCREAMERY", "Mari's Creamery", [
        ("C", "Homemade Ice Cream & Frozen Yogurt"),
        ("W", "18 Harbor Street, across from the town dock"),
        ("W", "Phone 555-0107      Open noon to 10pm, May to September"),
        ("*", ""),
        (" ", "Twenty-four flavours churned fresh every morning"),
        ("G", "Kiddie cone .75 - single 1.25 - double 1.95"),
    ]),
    ("ORCHARDFARM", "Old Orchard Farm Stand", [
        ("C", "Farm Stand - Fruit, Vegetables, Cider & Pies"),
        ("W", "Old County Road, two miles north of town"),
        ("W", "Phone 555-0184"),
        ("*", ""),
        (" ", "Pick-your-own apples from the middle of September"),
        (" ", "Fresh pressed cider, pumpkins and gourds"),
        ("G", "Hot cider doughnuts every weekend in the fall"),
    ]),
    ("HARBORBAKERY", "Harbor Light Bakery", [
        ("C", "Bakery - Breads, Pies & Wedding Cakes"),
        ("W", "22 Harbor Street, Mervano          Phone 555-0112"),
        ("W", "Open 6am to 2pm, closed Mondays"),
        ("*", ""),
        (" ", "Sourdough, rye and anadama bread baked before dawn"),
        (" ", "Wedding and birthday cakes made to order"),
        ("G", "Day-old bread half price after noon"),
    ]),
    # ---- page 2: shops & trades
    ("ANVILHARDWARE", "Anvil & Sons Hardware", [
        ("C", "Hardware, Paint, Tools & Marine Supply"),
        ("W", "55 Mill Street, Mervano            Phone 555-0121"),
        ("W", "Open 7am to 6pm, Saturdays 7am to 4pm"),
        ("-", "sysop: prices checked with the store in March"),
        ("*", ""),
        (" ", "Keys cut while you wait - screen and window repair"),
        (" ", "Paint mixed to match - bring us a chip"),
        ("G", "Spring sale: 20% off all garden tools"),
    ]),
    ("BRAMBLEFLORIST", "Bramble Florist", [
        ("C", "Flowers, Plants, Greenhouse & Gifts"),
        ("W", "8 Alder Street, Mervano            Phone 555-0139"),
        ("W", "Open 9am to 5:30pm, Monday through Saturday"),
        ("*", ""),
        (" ", "Wedding and funeral flowers, arranged with care"),
        (" ", "Bedding plants and hanging baskets from May"),
        ("P", "Flowers wired anywhere in the country"),
    ]),
    ("CASTLEBOOKS", "Castle Hill Books", [
        ("C", "New & Used Books, Maps and Charts"),
        ("W", "3 Castle Hill Road, Mervano        Phone 555-0154"),
        ("W", "Open 10am to 6pm, Sundays noon to 4pm"),
        ("*", ""),
        (" ", "Local history, nautical charts and tide tables"),
        (" ", "We buy used books - trade credit or cash"),
        ("G", "Story hour for children, Saturdays at 10am"),
    ]),
    ("CEDARGARAGE", "Cedar Lane Garage", [
        ("C", "Auto Repair, Inspections & Towing"),
        ("W", "101 Cedar Lane, Mervano            Phone 555-0176"),
        ("W", "Open 7:30am to 5:30pm weekdays, Saturdays until noon"),
        ("R", "24-hour towing: call 555-0177"),
        ("*", ""),
        (" ", "Inspections while you wait"),
        (" ", "Tune-ups, brakes, exhausts and tires"),
        ("G", "Oil change & lube special 14.95"),
    ]),
    ("DUNMOREPLUMB", "Dunmore Plumbing & Heating", [
        ("C", "Plumbing, Heating & Oil Burner Service"),
        ("W", "40 Water Street, Mervano           Phone 555-0145"),
        ("R", "Emergency service day or night: 555-0146"),
        ("*", ""),
        (" ", "Furnace cleaning and tune-up before the cold comes"),
        (" ", "Licensed and insured - free estimates"),
    ]),
    ("FOXGLOVEYARN", "Foxglove Yarn & Notions", [
        ("C", "Yarn, Fabric, Patterns & Sewing Supplies"),
        ("W", "27 Church Street, Mervano          Phone 555-0168"),
        ("W", "Open 10am to 5pm, Tuesday through Saturday"),
        ("*", ""),
        (" ", "Wool spun from island sheep, in natural colours"),
        ("G", "Knitting circle Thursday evenings - all welcome"),
    ]),
    ("GALLOWAYELEC", "Galloway Electric", [
        ("C", "Electrical Contractor - Residential & Marine"),
        ("W", "12 Pinecrest Avenue, Mervano       Phone 555-0152"),
        ("*", ""),
        (" ", "Wiring, service upgrades and generator hook-ups"),
        (" ", "Boat and dock wiring our speciality"),
        (" ", "Licensed master electrician - free estimates"),
    ]),
    ("KESTRELBIKES", "Kestrel Cycle Works", [
        ("C", "Bicycle Sales, Repair & Rentals"),
        ("W", "6 Quay Street, Mervano             Phone 555-0119"),
        ("W", "Open 9am to 6pm daily in season"),
        ("*", ""),
        (" ", "Touring and mountain bikes by the hour, day or week"),
        (" ", "Repairs on all makes - most done the same day"),
        ("G", "Rent a bike for the day, get a trail map free"),
    ]),
    ("MILLRACEPRINT", "Millrace Print Shop", [
        ("C", "Printing, Copies & Rubber Stamps"),
        ("W", "2 Mill Street, by the old mill race  Phone 555-0131"),
        ("W", "Open 8:30am to 5pm weekdays"),
        ("*", ""),
        (" ", "Letterheads, business cards, flyers and invitations"),
        (" ", "Copies 5 cents each - fax service available"),
    ]),
    ("PEBBLEPETS", "Pebble Lane Pet Supply", [
        ("C", "Pet Food, Supplies & Grooming"),
        ("W", "14 Pebble Lane, Mervano            Phone 555-0186"),
        ("W", "Open 9am to 6pm, Saturdays 9am to 3pm"),
        ("*", ""),
        (" ", "Dog grooming by appointment"),
        (" ", "Feed for horses, goats and chickens, delivered"),
    ]),
    ("STITCHTAILOR", "Stitch & Hem Tailors", [
        ("C", "Tailoring, Alterations & Dry Cleaning"),
        ("W", "19 Front Street, Mervano           Phone 555-0162"),
        ("W", "Open 8am to 6pm, Monday through Saturday"),
        ("*", ""),
        (" ", "Hems, zippers and sleeves - most done in two days"),
        (" ", "Dry cleaning in by 9, out by 5"),
    ]),
    ("TIDEWATERTV", "Tidewater TV & Radio", [
        ("C", "TV, VCR, Stereo & Marine Radio Repair"),
        ("W", "77 Harbor Street, Mervano          Phone 555-0193"),
        ("W", "Open 9am to 5pm weekdays"),
        ("*", ""),
        (" ", "Authorised service for most makes"),
        (" ", "Marine VHF radios sold, installed and repaired"),
        (" ", "Satellite dishes installed"),
    ]),
    # ---- page 3: health & services
    ("ALDERDENTAL", "Alder Street Dental", [
        ("C", "Family Dentistry"),
        ("W", "36 Alder Street, Mervano           Phone 555-0128"),
        ("W", "Open 8am to 5pm weekdays, Tuesdays until 8pm"),
        ("*", ""),
        (" ", "Cleanings, fillings, crowns and children's dentistry"),
        (" ", "New patients welcome - most insurance plans accepted"),
        ("R", "Dental emergencies after hours: 555-0129"),
    ]),
    ("BEACONPHARM", "Beacon Pharmacy", [
        ("C", "Prescriptions, Health & Beauty, Greeting Cards"),
        ("W", "50 Beacon Street, Mervano          Phone 555-0114"),
        ("W", "Open 8am to 9pm, Sundays 9am to 1pm"),
        ("*", ""),
        (" ", "Prescriptions filled while you shop"),
        (" ", "Free delivery to customers who cannot get out"),
        ("G", "Blood pressure checks free every Wednesday"),
    ]),
    ("CLOVERVET", "Clover Veterinary Clinic", [
        ("C", "Small Animal & Farm Veterinary Care"),
        ("W", "88 Old County Road, Mervano        Phone 555-0171"),
        ("W", "Office hours 8am to 6pm, Saturdays 8am to noon"),
        ("R", "Emergencies answered around the clock: 555-0172"),
        ("*", ""),
        (" ", "Vaccinations, surgery, dentistry and boarding"),
        (" ", "Farm calls for horses and livestock"),
    ]),
    ("DRIFTWOODINN", "Driftwood Inn", [
        ("C", "Lodging - Rooms & Cottages by the Sea"),
        ("W", "1 Shore Road, Mervano              Phone 555-0109"),
        ("*", ""),
        (" ", "Twelve rooms, each with a view of the harbour"),
        (" ", "Full breakfast included - open all year"),
        ("G", "Winter rates: third night free, November to March"),
    ]),
    ("FIRSTMERVANO", "First Mervano Savings Bank", [
        ("C", "Savings, Checking, Mortgages & Loans"),
        ("W", "100 Front Street, Mervano          Phone 555-0100"),
        ("W", "Lobby 9am to 4pm weekdays, Fridays until 6pm"),
        ("*", ""),
        (" ", "Serving Mervano since 1887"),
        (" ", "Drive-up window and 24-hour teller machine"),
        ("P", "Ask about our home heating loans - low rates"),
    ]),
    ("HALYARDINSURE", "Halyard Insurance Agency", [
        ("C", "Home, Auto, Boat & Business Insurance"),
        ("W", "24 Harbor Street, Suite 2, Mervano Phone 555-0137"),
        ("W", "Open 9am to 5pm weekdays"),
        ("*", ""),
        (" ", "Independent agents - we shop many companies for you"),
        (" ", "Boat and mooring policies our speciality"),
    ]),
    ("LIGHTHOUSEWASH", "Lighthouse Wash & Fold", [
        ("C", "Laundromat & Drop-Off Laundry Service"),
        ("W", "71 Water Street, Mervano           Phone 555-0159"),
        ("W", "Open 7am to 10pm every day"),
        ("*", ""),
        (" ", "Twenty washers and dryers, big machines for quilts"),
        (" ", "Drop off by 10, pick up washed and folded by 4"),
    ]),
    ("MERVANOTAXI", "Mervano Cab Company", [
        ("C", "Taxi & Airport Service"),
        ("W", "Stand at Ferry Landing             Phone 555-0188"),
        ("W", "Cars on call 5am to 1am, seven days a week"),
        ("*", ""),
        (" ", "We meet every ferry - to and from the regional airport"),
        (" ", "Package and grocery delivery on request"),
    ]),
    ("PINEOPTICAL", "Pinecrest Optical", [
        ("C", "Eye Examinations, Glasses & Contact Lenses"),
        ("W", "5 Pinecrest Avenue, Mervano        Phone 555-0195"),
        ("W", "Open 9am to 5pm weekdays, Saturdays 9am to noon"),
        ("*", ""),
        (" ", "Eye examinations by appointment"),
        (" ", "Hundreds of frames - glasses ready in a week"),
        ("G", "Second pair of glasses half price"),
    ]),
    ("QUAYBARBER", "Quay Street Barbers", [
        ("C", "Barber Shop"),
        ("W", "11 Quay Street, Mervano            Phone 555-0104"),
        ("W", "Open 7am to 5pm, Tuesday through Saturday"),
        ("*", ""),
        (" ", "Haircut 6.00 - shave 4.00 - children under 12 4.50"),
        (" ", "No appointment needed"),
    ]),
    ("SEASPRAYSALON", "Sea Spray Hair Salon", [
        ("C", "Hair Styling, Colour & Manicures"),
        ("W", "33 Front Street, Mervano           Phone 555-0166"),
        ("W", "Open 9am to 6pm, Thursdays until 8pm"),
        ("*", ""),
        (" ", "Cuts, colour and perms for the whole family"),
        ("G", "Tuesdays: senior citizens 20% off"),
    ]),
    ("WESTBROOKLAW", "Westbrook & Pell, Attorneys", [
        ("C", "Real Estate, Wills & Estates, Business Law"),
        ("W", "8 Court Street, Mervano            Phone 555-0110"),
        ("W", "Office hours 9am to 5pm, evenings by appointment"),
        ("*", ""),
        (" ", "Free half-hour first consultation"),
    ]),
]

PER_PAGE = 12

# Files whose listings are written in pieces, to show that a listing's lines
# need not stand together: (key, number of lines) in the order they go out;
# the remaining lines of each listing, and its "!", follow the pieces.
INTERLEAVED = {
    "B": [("BAYSIDEGROCER", 4), ("BLUEGULLCAFE", 4), ("BAYSIDEGROCER", 3)],
    "H": [("HARBORBAKERY", 7), ("HILLTOPMEATS", 7)],
}

# ---------------------------------------------------------------------------
# Drop files.

DOOR_SYS_LOCAL = ["Ray Lindqvist", "0", "38400", "60", "GR", "1"]
DOOR_SYS_COM1 = ["Margaret Ostrowski", "1", "38400", "45", "GR", "1"]
DORINFO_DEF = [
    "HARBOR LIGHT BBS",      # board name
    "RAY",                   # sysop's first name
    "LINDQVIST",             # sysop's last name
    "COM2",                  # port
    "19200 BAUD,N,8,1",      # speed and line settings
    "0",                     # network type
    "MARGARET",              # caller's first name
    "OSTROWSKI",             # caller's last name
    "MERVANO",               # caller's location
    "0",                     # graphics: 1 = plain text, anything else ANSI
    "50",                    # security level
    "45",                    # minutes remaining
    "-1",                    # FOSSIL flag
]


def dos_lines(lines):
    return "".join(line + CRLF for line in lines).encode("ascii")


# ---------------------------------------------------------------------------
# Listing files.

def listing_line(key, marker, text):
    line = key.ljust(15) + marker + text
    return line.rstrip()


def listing_lines(key, name, body):
    lines = [listing_line(key, "Y", name.upper())]
    lines += [listing_line(key, m, t) for m, t in body]
    lines.append(listing_line(key, "!", ""))
    return lines


def listing_files():
    by_letter = {}
    for key, name, body in LISTINGS:
        by_letter.setdefault(key[0], []).append((key, listing_lines(key, name, body)))
    files = {}
    for letter, entries in by_letter.items():
        pending = {key: list(lines) for key, lines in entries}
        out = []
        for key, count in INTERLEAVED.get(letter, []):
            out += pending[key][:count]
            del pending[key][:count]
        for key, _ in entries:
            out += pending[key]
        files["MERVANO." + letter * 3] = dos_lines(out)
    return files


# ---------------------------------------------------------------------------
# Menu pages.

def sgr(*codes):
    return ESC + "[" + ";".join(str(c) for c in codes) + "m"


# Five-by-five letters, drawn as three text rows of half blocks.
GLYPHS = {
    "M": ["X...X", "XX.XX", "X.X.X", "X...X", "X...X"],
    "E": ["XXXXX", "X....", "XXXX.", "X....", "XXXXX"],
    "R": ["XXXX.", "X...X", "XXXX.", "X..X.", "X...X"],
    "V": ["X...X", "X...X", "X...X", ".X.X.", "..X.."],
    "A": [".XXX.", "X...X", "XXXXX", "X...X", "X...X"],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X"],
    "O": [".XXX.", "X...X", "X...X", "X...X", ".XXX."],
}


def logo_rows(word):
    rows = ["", "", ""]
    for i, letter in enumerate(word):
        pixels = GLYPHS[letter] + ["....."]
        for r in range(3):
            top, bottom = pixels[2 * r], pixels[2 * r + 1]
            cells = ""
            for t, b in zip(top, bottom):
                cells += {(True, True): "\u2588", (True, False): "\u2580",
                          (False, True): "\u2584", (False, False): " "}[(t == "X", b == "X")]
            rows[r] += (" " if i else "") + cells
    return rows


WIDTH = 77          # the frame, columns 1 to 77; column 78 holds its shadow
INNER = WIDTH - 2
COLUMN = 36         # width of one column of entries

FRAME = sgr(0, 1, 34, 40)
SHADOW = sgr(0, 1, 30, 40)
NUMBER = sgr(0, 1, 33, 40)
NAME = sgr(0, 1, 36, 40)
PLAIN = sgr(0, 37, 40)
RESET = ESC + "[0m"


def page_entries(page):
    first = page * PER_PAGE
    return [(first + i + 1, LISTINGS[first + i][1])
            for i in range(PER_PAGE) if first + i < len(LISTINGS)]


def entry_rows(page):
    entries = page_entries(page)
    half = (len(entries) + 1) // 2
    left, right = entries[:half], entries[half:]
    return [(left[i], right[i] if i < len(right) else None) for i in range(half)]


def entry_text(entry):
    number, name = entry
    return f"{number:>2}  {name}"


def ansi_menu(page):
    title, colour = PAGES[page]
    pages = len(PAGES)
    out = []

    def framed(content, visible):
        # content: coloured text of `visible` columns inside the frame.
        return (FRAME + "\u2551" + content + PLAIN + " " * (INNER - visible)
                + FRAME + "\u2551" + SHADOW + "\u2588")

    out.append(FRAME + "\u2554" + "\u2550" * INNER + "\u2557")

    logo = logo_rows("MERVANO")
    logo_colours = [sgr(0, 1, 37, 40), sgr(0, 1, 36, 40), sgr(0, 36, 40)]
    side = [
        (sgr(0, 1, 33, 40), "R E G I S T R Y"),
        (sgr(0, 36, 40), "the town directory"),
        (sgr(0, 37, 40), f"Page {page + 1} of {pages}"),
    ]
    for r in range(3):
        gap = 5
        colour_side, text_side = side[r]
        content = ("  " + logo_colours[r] + logo[r] + " " * gap
                   + colour_side + text_side)
        out.append(framed(content, 2 + len(logo[r]) + gap + len(text_side)))

    label = f"  {title}  "
    shades = "\u2591" * 3 + "\u2592" * 3 + "\u2593" * 3
    fill = INNER - len(label) - 2 * len(shades)
    left_fill = fill // 2
    bar = (sgr(0, 30 + colour, 40) + "\u2591" * left_fill + shades
           + sgr(0, 1, 37, 40 + colour) + label
           + sgr(0, 30 + colour, 40) + shades[::-1] + "\u2591" * (fill - left_fill))
    out.append(framed(bar, INNER))

    out.append(framed("", 0))
    for left, right in entry_rows(page):
        content, visible = "", 0
        for entry in (left, right):
            if entry is None:
                continue
            number, name = entry
            pad = COLUMN - len(entry_text(entry)) if entry is left else 0
            content += ("   " + NUMBER + f"{number:>2}" + "  " + NAME + name + " " * pad)
            visible += 3 + len(entry_text(entry)) + pad
        out.append(framed(content, visible))
    out.append(framed("", 0))

    out.append(FRAME + "\u255a" + "\u2550" * INNER + "\u255d" + SHADOW + "\u2588")
    out.append(" " + SHADOW + "\u2580" * WIDTH)
    tip, brand = "  Type a listing number and press ENTER", "Mervano Registry"
    out.append(sgr(0, 32, 40) + tip + " " * (WIDTH - len(tip) - len(brand))
               + sgr(0, 37, 40) + brand)
    text = "".join(line + CRLF for line in out) + RESET
    return text.encode("cp437") + CTRL_Z


def plain_menu(page):
    title, _ = PAGES[page]
    pages = len(PAGES)

    def framed(content):
        return "|" + content.ljust(INNER) + "|"

    out = ["+" + "=" * INNER + "+"]
    head = "  M E R V A N O    R E G I S T R Y"
    tail = f"Page {page + 1} of {pages}  "
    out.append(framed(head + " " * (INNER - len(head) - len(tail)) + tail))
    out.append(framed("  the town directory of Mervano, on line"))
    out.append("+" + "-" * INNER + "+")
    out.append(framed(f"-=[ {title} ]=-".center(INNER)))
    out.append(framed(""))
    for left, right in entry_rows(page):
        content = "   " + entry_text(left).ljust(COLUMN)
        if right is not None:
            content += "   " + entry_text(right)
        out.append(framed(content))
    out.append(framed(""))
    out.append("+" + "=" * INNER + "+")
    tip, brand = "  Type a listing number and press ENTER", "Mervano Registry"
    out.append(tip + " " * (WIDTH - len(tip) - len(brand)) + brand)
    return "".join(line + CRLF for line in out).encode("ascii")


# ---------------------------------------------------------------------------

def config_file():
    lines = [str(len(LISTINGS)), str(len(PAGES))] + [key for key, _, _ in LISTINGS]
    return dos_lines(lines)


def all_files():
    files = {
        "DOOR.SYS": dos_lines(DOOR_SYS_LOCAL),
        os.path.join("dropfiles", "DOOR.SYS"): dos_lines(DOOR_SYS_COM1),
        os.path.join("dropfiles", "DORINFO.DEF"): dos_lines(DORINFO_DEF),
        "MERVANO.CNF": config_file(),
    }
    for page in range(len(PAGES)):
        files[f"MENU{page + 1}.ANS"] = ansi_menu(page)
        files[f"MENU{page + 1}.ASC"] = plain_menu(page)
    files.update(listing_files())
    return files


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    for name, data in sorted(all_files().items()):
        path = os.path.join(out_dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"wrote {path} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
