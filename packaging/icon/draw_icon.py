#!/usr/bin/python3
"""Draws the program's icon: a vermilion seal imprint (a rounded square with
an inner frame) bearing the character 印 ("seal") in the Kai face that the
program's demo seal uses, cut out in the paper's colour as a carved seal
shows it.

    draw_icon.py OUT.png SIZE          one square PNG
    draw_icon.py OUT.ico               a Windows icon of 16 to 256 pixels
"""
import sys

from PIL import Image, ImageDraw, ImageFont

VERMILION = (196, 32, 38, 255)
PAPER = (255, 248, 236, 255)
KAI_FONT = "/usr/share/fonts/truetype/arphic/ukai.ttc"
KAI_TW_INDEX = 2          # "AR PL UKai TW" in the collection


def draw(size):
    # Drawn at four times the size and scaled down, for smooth edges.
    big = size * 4
    image = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    pen = ImageDraw.Draw(image)
    margin = big // 16
    pen.rounded_rectangle([margin, margin, big - margin, big - margin],
                          radius=big // 8, fill=VERMILION)
    if size >= 32:
        inset = big // 7
        pen.rounded_rectangle([inset, inset, big - inset, big - inset],
                              radius=big // 20, outline=PAPER, width=max(4, big // 40))
    font = ImageFont.truetype(KAI_FONT, int(big * 0.62), index=KAI_TW_INDEX)
    pen.text((big / 2, big / 2), "印", font=font, fill=PAPER, anchor="mm")
    return image.resize((size, size), Image.LANCZOS)


def main(argv):
    if len(argv) == 2 and argv[1].endswith(".ico"):
        sizes = [16, 24, 32, 48, 64, 128, 256]
        draw(256).save(argv[1], sizes=[(s, s) for s in sizes],
                       append_images=[draw(s) for s in sizes])
        return 0
    if len(argv) == 3:
        draw(int(argv[2])).save(argv[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
