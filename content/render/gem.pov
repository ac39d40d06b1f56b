// One spin frame of a cut gem seen close up, so that its facets fill the picture.
// Declared on the command line: GemR, GemG, GemB (the stone's colour).
#version 3.7;
global_settings { assumed_gamma 1.0 max_trace_level 8 }
#declare GemColour = rgb <GemR, GemG, GemB>;
#declare Spin = clock * 45;  // eight-fold cut: 45 degrees bring it back to the start

camera { orthographic location <0, 8, -1.2> look_at <0, 0, 0> right x*2.6 up y*2.6 }

light_source { <-5, 10, -7> rgb 1.4 }
light_source { <6, 8, -3> rgb <0.9, 0.9, 1.0> }
light_source { <-2, 9, 6> rgb 0.6 }
light_source { <0, 3, -9> rgb 0.4 shadowless }
// The board draws the frames at half their brightness, so the stone is rendered bright
// and deeply coloured: glints tinted by the stone, little white.
#declare Glint1 = GemColour * 0.8 + <0.5, 0.5, 0.5>;
#declare Glint2 = GemColour * 0.8 + <0.4, 0.4, 0.4>;
background { GemColour * 0.45 }
sky_sphere {
  pigment { gradient y color_map { [0 GemColour * 0.2] [0.5 GemColour * 0.6] [0.66 Glint1] [0.7 GemColour * 0.5] [0.86 GemColour * 1.0] [0.9 Glint2] [0.93 GemColour * 0.3] [1 GemColour * 0.8] } }
}

#macro Facet(Tilt, Azimuth, Dist)
  plane { <0, 1, 0>, Dist rotate x * -Tilt rotate y * Azimuth }
#end

#declare Cut = intersection {
  plane { y, 0.30 }                                         // table
  #for (i, 0, 7)
    Facet(34, i * 45, 0.74)                                 // crown mains
    Facet(22, i * 45 + 22.5, 0.58)                          // stars
    Facet(46, i * 45 + 11.25, 0.86)                         // upper girdle
    Facet(46, i * 45 - 11.25, 0.86)
    plane { <0, -1, 0>, 0.62 rotate x * 41 rotate y * (i * 45 + 22.5) }  // pavilion
  #end
  cylinder { <0, -2, 0>, <0, 2, 0>, 1.0 }                   // girdle
}

object {
  Cut
  texture {
    pigment { GemColour filter 0.75 }
    finish { ambient GemColour * 0.12 diffuse 0.35 specular 0.6 metallic 0.6 roughness 0.003 reflection { 0.1, 0.4 fresnel on metallic 0.9 } conserve_energy }
  }
  interior { ior 2.1 fade_distance 1.5 fade_power 1.2 fade_color GemColour }
  rotate y * Spin
  rotate x * 12
  scale 2.2
}
