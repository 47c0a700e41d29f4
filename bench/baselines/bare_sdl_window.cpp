// The least a program that shows a window and wakes 30 times a second can
// cost: an SDL2 window of the program's desktop size with a renderer and a
// streaming texture, shown once, that waits for events with a 30 Hz tick
// for the number of seconds given (4 when none) and presents nothing new.
// The idle benchmarks measure the program in a window beside it.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
  const uint32_t seconds = argc > 1 ? uint32_t(std::atoi(argv[1])) : 4;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 800, 0);
  SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                 SDL_TEXTUREACCESS_STREAMING, 1280, 800)
                                             : nullptr;
  if (texture == nullptr) return 1;
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  const uint32_t end = SDL_GetTicks() + seconds * 1000;
  uint32_t next = SDL_GetTicks();
  while (!SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
    next += 1000 / 30;
    for (;;) {
      const int32_t wait = int32_t(next - SDL_GetTicks());
      if (wait <= 0) break;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, wait) != 0 && event.type == SDL_QUIT) return 0;
    }
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
