# The files the artwork program writes and the skin library embeds under ":/skin/". Keep in step
# with the table in src/ui/skin/skin_bitmap_table.h (a test loads every entry of it).
set(ORVANE_SKIN_BITMAP_IDS
  200 227 230 231 236 237 242 245 248 251 281 282 300 306 308 312 313 314 315 316 326 333 368 371
  359 360 374 376 261 264 285 215 216 217 218 276 277 275 278 290 320 128)
set(ORVANE_APP_ICON_SIZES 16 22 24 32 48 64 128 256)
