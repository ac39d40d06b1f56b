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
background { GemColour * 0.08 }
sky_sphere {
  pigment { gradient y color_map { [0 rgb 0] [0.5 GemColour * 0.15] [0.66 rgb 1.5] [0.7 GemColour * 0.2] [0.86 GemColour * 0.5] [0.9 rgb 1.3] [0.93 rgb 0.05] [1 GemColour*0.4] } }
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
    pigment { GemColour filter 0.9 }
    finish { ambient 0 diffuse 0.25 specular 1.0 roughness 0.003 reflection { 0.15, 0.5 fresnel on metallic 0.9 } conserve_energy }
  }
  interior { ior 2.1 fade_distance 0.6 fade_power 1.2 fade_color GemColour }
  rotate y * Spin
  rotate x * 12
  scale 2.2
}
